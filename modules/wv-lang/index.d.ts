/** One keyboard input source the user can switch to. */
export interface KeyboardLanguage {
  /** True for the source that now receives keyboard input. */
  active: boolean;
  /**
   * The source's position in the platform's whole list of enabled input
   * sources, as decimal text ("0", "3", "12"). Keys need not be consecutive
   * or start at "0", and keep their meaning only while the set of enabled
   * sources stays the same. On Linux, in an X11 session the key is the XKB
   * group index; on a Wayland desktop the position in the desktop's own list.
   */
  key: string;
  /** The source's localized display name ("English (US)", "German"). */
  name: string;
}

/**
 * The enabled, selectable keyboard input sources, in key order, with the
 * current one marked active (at most one). Asks the platform afresh on every
 * call. Never throws; arguments are ignored. Empty where the platform has no
 * keyboard sources to offer (on Linux: in an X11 session no display, no XKB,
 * no libxcb, or an X server that does not answer within 500 ms; in a Wayland
 * session a desktop the module cannot ask, or whose socket does not answer
 * within 500 ms: keyboardLanguageProvider() says which). In a Wayland
 * session the desktop itself answers (sway, Hyprland, KWin, GNOME Shell),
 * never XWayland.
 */
export function listKeyboardLanguages(): KeyboardLanguage[];

/**
 * Makes the source at the key's position the current input source. The key
 * is read as a decimal integer the way a C++ stream reads one: leading white
 * space skipped, an optional sign, digits up to the first other character
 * (" 1", "01", "1.9" and "1abc" all mean 1); a key that starts with anything
 * else reads 0 ("x" and "0x3" select position 0). A key that names no
 * position of the list fetched at the moment of the call (negative, past
 * the end, beyond 32 bits, empty or only white space) selects nothing.
 * Returns undefined whatever happens; whether the platform accepted the
 * selection is not reported.
 *
 * @throws {TypeError} "Wrong number of arguments" when called without an
 *   argument; "Expected first argument to be string" when `key` is not a
 *   primitive string (a number, a `String` object, `null`).
 */
export function setKeyboardLanguage(key: string): void;

/**
 * Watches the keyboard input sources. `callback` receives what
 * `listKeyboardLanguages()` gives: once soon after the watch starts (never
 * from inside the call), then
 * each time the current source or the set of sources changes (a
 * `setKeyboardLanguage` call, the user's shortcut, another program locking
 * a group, `setxkbmap` changing the layouts). A list equal to the one this
 * watcher was last given is not given again, so a change that leaves the
 * list as it was (a layout reloaded as it stood) calls nothing.
 *
 * Each call starts a watcher of its own; every watcher gets an array of its
 * own. Watchers share one watch of the platform, which runs from the first
 * start to the last stop; a watcher started later gets the current list
 * first, whatever the others were last told. The returned `stop` ends this
 * watcher: no `callback` follows it, also when it is called from inside a
 * callback (its own or another watcher's); calling it again does nothing.
 *
 * A running watcher keeps the process alive, as `fs.watch` does; once every
 * watcher is stopped the process may exit. `process.exit()` with watchers
 * running is fine. The end of the environment (the process exiting, the
 * worker that loaded the module ending) ends every watcher. A watcher that
 * waits costs nothing: no timer runs and nothing is polled, but while it
 * connects or subscribes again (below) and in plain Node on macOS.
 *
 * `callback` runs on the JavaScript thread from the event loop. When it
 * throws, the error goes to `process.on('uncaughtException')` (without a
 * handler the process ends, as for any callback), the other watchers are
 * still told, and the watcher goes on.
 *
 * Linux, Wayland desktop: the watch subscribes to the desktop's notices on a
 * socket connection of its own (sway's input events, Hyprland's event
 * socket, the session bus for KWin's and GNOME Shell's signals). When the
 * desktop closes it, `callback` gets `[]` once, and the
 * watch subscribes again with the same doubling delay as below. A Wayland
 * session of a desktop the module cannot ask gives `[]` once, and nothing
 * more.
 *
 * Linux, X11 session: the watch has an X connection of its own on the
 * display that `DISPLAY` names when it connects, on which the server tells of every
 * change of the locked group, the layouts and their names. When the server
 * goes away, `callback` gets `[]` once; the watch then connects again, each
 * connect after a failed one after a delay that doubles from 10 ms up to
 * 1 s, and gives the list once the server is back (the only time a timer
 * runs). Each listing waits at most
 * 500 ms for the server, as `listKeyboardLanguages` does.
 *
 * macOS: the distributed notifications of Text Input Sources for the
 * selected and for the enabled keyboard input sources, observed on the main
 * thread, where Electron's main process runs the run loop that delivers
 * them; in plain Node, whose main thread runs no run loop, the current
 * source's ID is checked every 250 ms instead. From a worker thread, where
 * Text Input Sources may not be called, every list is `[]`.
 *
 * @returns The function that stops this watcher.
 * @throws {TypeError} "Wrong number of arguments" when called without an
 *   argument; "Expected first argument to be function" when `callback` is
 *   not a function. Further arguments are ignored.
 * @throws {Error} "Could not watch the keyboard input sources: …" with
 *   libuv's text when the event loop refuses the handle the watchers share.
 */
export function watchKeyboardLanguages(callback: (languages: KeyboardLanguage[]) => void): () => void;

/** Who answers for the keyboard input sources in this session. */
export interface KeyboardLanguageProvider {
  /**
   * "macos": Text Input Sources. "x11": the X server's XKB groups (no
   * WAYLAND_DISPLAY, and XDG_SESSION_TYPE not "wayland"). In a Wayland
   * session, the desktop itself: "sway" (SWAYSOCK set), "hyprland"
   * (HYPRLAND_INSTANCE_SIGNATURE set), "kwin", "gnome"; "none" for a
   * Wayland desktop the module cannot ask, where the listing is empty
   * (XWayland's groups are only a copy of the desktop's layouts).
   */
  provider: 'x11' | 'sway' | 'kwin' | 'gnome' | 'hyprland' | 'macos' | 'none';
  /**
   * Whether setKeyboardLanguage can change the current source here: the
   * provider answered just now, lists at least one source, and offers a way
   * to switch.
   */
  canSelect: boolean;
  /**
   * What is missing for a listing or a selection, in words a support
   * engineer can act on ("no display: DISPLAY is not set", "sway: no answer
   * on /run/user/1000/sway-ipc.1000.123.sock within 500 ms", "hyprland:
   * cannot connect to …/.socket.sock: Connection refused", or for "none" the
   * session's variables and the desktops the module asks); empty when
   * nothing is.
   */
  reason: string;
}

/**
 * Who answers for the keyboard input sources, decided as each call decides
 * it, and whether a selection can take effect. Asks the provider as a
 * listing does, within the same 500 ms bound. Never throws; arguments are
 * ignored. macOS: `{ provider: 'macos', canSelect: true, reason: '' }` on the
 * main thread; off it (a worker) canSelect is false, the reason names the
 * main-thread rule, and no Text Input Sources function is called.
 */
export function keyboardLanguageProvider(): KeyboardLanguageProvider;
