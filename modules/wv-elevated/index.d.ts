/**
 * Whether the client runs with raised privileges. Always true: on macOS and
 * Linux the client is treated as elevated without asking the system.
 * Never throws; arguments are ignored.
 */
export function isElevated(): boolean;

/**
 * Checks its two arguments, then hands them to the platform's run-elevated
 * step. On macOS and Linux that step does nothing: neither text is run,
 * opened or passed on.
 *
 * Each text reaches the native side as UTF-8, cut at its first U+0000, with
 * each unpaired surrogate as U+FFFD (on every Node version). Arguments after
 * the second are ignored.
 *
 * @throws {TypeError} tested in this order: "Wrong number of arguments" with
 *   fewer than two arguments; else "Expected first argument to be string"
 *   when `first` is not a primitive string; else "Expected second argument
 *   to be string". Only primitive strings pass (a `String` object, a number
 *   or `null` fails). Nothing else happens then.
 */
export function runElevated(first: string, second: string): void;

/**
 * Whether the application may capture the screen, asked afresh on each call
 * (nothing is cached). Only in a Linux Wayland session does it ask anything
 * that can wait (the compositor and the session bus), and it returns within
 * 500 ms whatever they do.
 *
 * - macOS before 10.15: true, without looking at any window.
 * - macOS 11 and later: `CGPreflightScreenCaptureAccess()`, which never
 *   prompts the user.
 * - macOS 10.15: the on-screen windows of other processes (this process's
 *   own are not judged): true when every one carries a name key (an empty
 *   name counts; without the Screen Recording right the system withholds
 *   other applications' window names) and one of them is at the normal or
 *   the Dock level; false at the first window without one, when none is at
 *   those levels (an empty list, or a full-screen exam with only the menu bar
 *   and the desktop besides), and when the system gives no window list at all
 *   (outside a GUI session).
 * - Linux: true in an X11 or console session, which has no capture
 *   permission. In a Wayland session (`WAYLAND_DISPLAY` set, or
 *   `XDG_SESSION_TYPE` "wayland"), where a capture needs the user's consent
 *   and no window list is shown to the client: true when the compositor of
 *   the display libwayland would connect to announces
 *   `zwlr_screencopy_manager_v1`, or `ext_image_copy_capture_manager_v1` with
 *   `ext_output_image_capture_source_manager_v1`, to a new client (sway does, to every client; GNOME Shell and KWin do not), or
 *   else when the desktop portal's permission store holds exactly `["yes"]`
 *   for screenshots by the app id the portal gives this process (read from
 *   its systemd unit, as the portal reads it for an unsandboxed process: `""`
 *   for one started from a terminal or a script) and the portal's Screenshot
 *   interface has version 2 or later, so that xdg-desktop-portal 1.15 and later take a
 *   non-interactive screenshot without a dialog. With `WAYLAND_SOCKET` set the
 *   compositor is not asked: that connection is the toolkit's. False
 *   otherwise, and when the compositor or the session bus has not answered
 *   within 500 ms, one bound for both.
 *
 * Never throws; arguments are ignored.
 */
export function isScreenCaptureAllowed(): boolean;

/** isScreenCaptureAllowed()'s answer with the words that say why. */
export interface ScreenCaptureStatus {
  /** What isScreenCaptureAllowed() answers. */
  allowed: boolean;
  /**
   * What decided it, for a support engineer: first what decides whether
   * capture is guarded at all ("an X11 or console session (no
   * WAYLAND_DISPLAY, XDG_SESSION_TYPE "x11"), where no permission guards the
   * screen", "a Wayland session (WAYLAND_DISPLAY "wayland-0")", "macOS 10.15
   * or later, where screen capture needs the Screen Recording right",
   * "macOS before 10.15, …"), then, after ": ", what showed the right held or
   * not. Linux: the compositor's socket and what it announced or did ("the
   * compositor at /run/user/1000/wayland-0 announces zwlr_screencopy_manager_v1",
   * "… announces no screen-copy global to this client (…)", "… cannot be
   * reached: …", "… did not answer within 500 ms", "the compositor is not
   * asked: WAYLAND_SOCKET …"), and when that gave no, after "; ", what the
   * permission store and the portal answered ("the permission store holds
   * "ask" for screenshots by this app (app id "")", "the permission
   * store gives no screenshot entry: …", "…, and the portal's Screenshot
   * interface has version 1, below 2, …", "the desktop portal cannot be
   * asked: …"). macOS: the window list ("on-screen window 3 of 7 has no name:
   * the Screen Recording right is not granted", "every on-screen window (7)
   * has its name", "the system gives no window list (…)").
   */
  reason: string;
}

/**
 * Asks what isScreenCaptureAllowed() asks, in the same order and within the
 * same 500 ms bound, and gives its answer with the reason. Never throws;
 * arguments are ignored.
 */
export function screenCaptureStatus(): ScreenCaptureStatus;
