/** One keyboard input source the user can switch to. */
export interface KeyboardLanguage {
  /** True for the source that now receives keyboard input. */
  active: boolean;
  /**
   * The source's position in the platform's whole list of enabled input
   * sources, as decimal text ("0", "3", "12"). Keys need not be consecutive
   * or start at "0", and keep their meaning only while the set of enabled
   * sources stays the same. On Linux the key is the XKB group index.
   */
  key: string;
  /** The source's localized display name ("English (US)", "German"). */
  name: string;
}

/**
 * The enabled, selectable keyboard input sources, in key order, with the
 * current one marked active (at most one). Asks the platform afresh on every
 * call. Never throws; arguments are ignored. Empty where the platform has no
 * keyboard sources to offer (on Linux: no display, no XKB, no libxcb, or an X
 * server that does not answer within 500 ms).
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
 *   primitive string (numbers and String objects are refused too).
 */
export function setKeyboardLanguage(key: string): void;
