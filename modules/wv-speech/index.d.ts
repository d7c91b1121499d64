/** One voice of the speech engine, properties in this order. */
export interface Voice {
  name: string;
  /** The voice's language tag, as the engine gives it. */
  lang: string;
  voiceURI: string;
  /** Whether the voice is synthesised on this machine. */
  localService: boolean;
  /** The engine's index of the voice (exact up to 2^53). */
  registerIndex: number;
}

/**
 * The function that receives the lines of native code. Called with the
 * global object as `this`; its return value is ignored.
 *
 * @param level the native level, unchanged
 * @param text the line; lines logged on threads other than the one that
 *   attached the logger start with "(async) "
 */
export type LogFunction = (level: number, text: string) => void;

/**
 * Attaches the logging function, once per process; it cannot be detached or
 * replaced. Lines logged on the attaching (JavaScript) thread are delivered
 * before the native call returns; lines of other threads are queued and
 * delivered in queue order by the event loop, a bounded batch per loop turn.
 * The bridge never keeps the process alive: lines still queued when the
 * process has nothing else to do are dropped. Lines logged before the attach
 * are dropped.
 *
 * @throws {TypeError} "Wrong number of arguments" without an argument,
 *   "Expected first argument to be function" when `fn` is not a function,
 *   "Logger already initialized" when a logger is already attached.
 */
export function attachLogger(fn: LogFunction): void;

/** Starts the speech engine. Ignores its arguments; never throws. */
export function init(): void;

/** Shuts the speech engine down. Ignores its arguments; never throws. */
export function deInit(): void;

/**
 * The engine's voices, in the engine's order, as a new array on each call.
 * Always empty where the platform has no engine behind this module (today
 * macOS and Linux). Ignores its arguments; never throws.
 */
export function getVoices(): Voice[];

/**
 * Hands a request to the speech engine. The strings are passed as UTF-8, cut
 * at the first U+0000; the numbers are truncated toward zero (NaN gives 0,
 * the infinities and values beyond the 64-bit range the nearest 64-bit
 * limit). Where the platform has no engine behind this module nothing is
 * spoken and `callback` is never called.
 *
 * @throws {TypeError} "Wrong number of arguments" with fewer than four
 *   arguments; otherwise, for the first argument of the wrong type:
 *   "Expected first argument to be string", "Expected second argument to be
 *   integer", "Expected third argument to be string", "Expected forth
 *   argument to be function", "Expected fifth argument to be integer" (also
 *   when the fifth is missing). Any number passes the integer tests.
 */
export function speak(
  firstText: string,
  firstInteger: number,
  secondText: string,
  callback: (...args: unknown[]) => void,
  secondInteger: number
): void;

/** Cancels speech in progress. Ignores its arguments; never throws. */
export function cancel(): void;

/**
 * Whether the engine is speaking; always false where the platform has no
 * engine behind this module. Ignores its arguments; never throws.
 */
export function isSpeaking(): boolean;
