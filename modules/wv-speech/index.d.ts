/** One voice of the speech engine, properties in this order. */
export interface Voice {
  /** The engine's name of the voice ("English (America)"). */
  name: string;
  /** The voice's BCP 47 language tag ("en-US", "de", "cmn"). */
  lang: string;
  /**
   * Names the voice across runs, qualified by its engine
   * ("espeak-ng:gmw/en-US").
   */
  voiceURI: string;
  /** Whether the voice is synthesised on this machine: always true on Linux. */
  localService: boolean;
  /** The voice's position in the list, which `speak` takes as `voice`. */
  registerIndex: number;
}

/**
 * Web Speech's error codes, as an "error" event's `error` gives them. Each
 * comes on Linux when (macOS gives no events):
 *
 * - "canceled": `cancel()` or `deInit()` while the utterance waited in the
 *   queue;
 * - "interrupted": `cancel()` or `deInit()` while it was spoken;
 * - "audio-hardware": no audio output at all (no sound server, no device);
 * - "synthesis-unavailable": `speak` before `init()`, after `deInit()`, or
 *   with no engine started (none installed or answering,
 *   `WV_SPEECH_ENGINE=none`);
 * - "synthesis-failed": the engine failed, or speech-dispatcher sent no end
 *   in time;
 * - "language-unavailable": a `lang` that no voice speaks, no voice given;
 * - "voice-unavailable": espeak-ng could not load the voice chosen (its data
 *   missing or broken since the list was read);
 * - "text-too-long": a text over 32,767 UTF-16 units.
 *
 * The Web Speech codes no engine here gives ("audio-busy", "network",
 * "invalid-argument", "not-allowed") are not among them.
 */
export type SpeechErrorCode =
  | 'canceled'
  | 'interrupted'
  | 'audio-hardware'
  | 'synthesis-unavailable'
  | 'synthesis-failed'
  | 'language-unavailable'
  | 'voice-unavailable'
  | 'text-too-long';

/**
 * What every event of an utterance carries, in the shape of Web Speech's
 * SpeechSynthesisEvent; every property is always present, in this order.
 */
interface SpeechEventFields {
  /**
   * UTF-16 units of the text, as JavaScript counts them: for "boundary" the
   * word's index, so that `text.slice(charIndex, charIndex + charLength)` is
   * the word, also for accented, CJK and emoji text (for a sentence, its
   * start); for "end" the spoken text's length (`text.length`, or where
   * `text` has a U+0000, the length of what comes before it); for "error"
   * the index of the last boundary reached (0 before any); 0 for "start".
   */
  charIndex: number;
  /**
   * The boundary's length in UTF-16 units (a sentence's as the engine gives
   * it, 0 from espeak-ng); 0 for the other types.
   */
  charLength: number;
  /** Milliseconds since the utterance's "start"; 0 for "start" and before it. */
  elapsedTime: number;
}

/** Once, when the first sample reaches the device. */
export interface SpeechStartEvent extends SpeechEventFields {
  type: 'start';
  name: '';
  error: '';
}

/**
 * When playback reaches a word (or a sentence, where the engine says so).
 * What makes a word is the engine's reading; spaces and punctuation are in
 * no word.
 */
export interface SpeechBoundaryEvent extends SpeechEventFields {
  type: 'boundary';
  name: 'word' | 'sentence';
  error: '';
}

/** The last sample is heard: the utterance's terminal event when spoken to its end. */
export interface SpeechEndEvent extends SpeechEventFields {
  type: 'end';
  name: '';
  error: '';
}

/** The utterance ended otherwise: its terminal event, with the code saying why. */
export interface SpeechErrorEvent extends SpeechEventFields {
  type: 'error';
  name: '';
  error: SpeechErrorCode;
}

/**
 * One event of an utterance, told apart by `type`: "start" once, then a
 * "boundary" per word reached, and last exactly one "end" or "error", with
 * nothing after it. Inside `if (event.type === 'error')`, `event.error` is a
 * SpeechErrorCode; on a boundary `event.name` is "word" or "sentence".
 */
export type SpeechEvent = SpeechStartEvent | SpeechBoundaryEvent | SpeechEndEvent | SpeechErrorEvent;

/**
 * The function that receives the lines of native code. Called with the
 * global object as `this`; its return value is ignored.
 *
 * @param level the number the native code passed to `logger::Log`,
 *   unchanged: the bridge gives none a meaning and drops none. The module's
 *   own lines are all level 1, faults, their text starting "wv-speech: ".
 * @param text the line; lines logged on threads other than the one that
 *   attached the logger start with "(async) "
 */
export type LogFunction = (level: number, text: string) => void;

/**
 * Attaches the logging function, once per process; it cannot be detached or
 * replaced. Lines logged on the attaching (JavaScript) thread are delivered
 * before the native call returns; lines of other threads are queued and
 * delivered later, prefixed "(async) ", in queue order by the event loop, a
 * bounded batch per loop turn, each line its own callback (`process.nextTick`
 * and promise jobs it queues run right after it). The bridge never keeps the
 * process alive: lines still queued when the process has nothing else to do
 * are dropped. Lines logged before the attach are dropped.
 *
 * A logging function that throws on the JavaScript thread throws to the
 * JavaScript caller of the native code that logged; while queued lines
 * drain, the throw goes to `process.on('uncaughtException')`, and with a
 * listener the line is not retried and every later line is still delivered
 * once, in order.
 *
 * @throws {TypeError} "Wrong number of arguments" without an argument,
 *   "Expected first argument to be function" when `fn` is not a function,
 *   "Logger already initialized" when a logger is already attached.
 */
export function attachLogger(fn: LogFunction): void;

/**
 * Starts the speech engine (Linux; nothing on macOS) on a thread of the
 * module's own. It waits at most 500 ms for the engine's start and its voice
 * list: espeak-ng is ready in a few milliseconds, so its voices are there
 * when init returns; speech-dispatcher's list takes longer (about a second,
 * more from a loaded or remote daemon), and `getVoices()` is `[]` until it
 * is in, while utterances spoken meanwhile wait in the queue and are spoken
 * once it is. A second init while the engine runs does nothing; one after a
 * failed start tries again. Ignores its arguments; never throws.
 */
export function init(): void;

/**
 * Shuts the speech engine down: the utterance being spoken ends with
 * "interrupted", the queued ones with "canceled", in order; the engine's
 * audio and thread are released once the engine has stopped (within its
 * 30 ms), and `getVoices()` is `[]` again. `init()` afterwards starts the
 * engine again. Returns at once. Ignores its arguments; never throws.
 */
export function deInit(): void;

/**
 * The engine's voices, in the engine's order, as a new array on each call,
 * answered from a copy taken when the engine started (no engine call).
 * Variants of a voice are not voices of their own. `[]` before `init()`, after
 * `deInit()`, while speech-dispatcher's list is not yet in, without an
 * engine, and always on macOS. Ignores its arguments; never throws.
 */
export function getVoices(): Voice[];

/**
 * Queues `text` to be spoken and returns at once; utterances are spoken in
 * order, one at a time. `text` is plain text, spoken as written: markup
 * ("<audio src=…>", "<mark/>"), SSML and engine commands in it are read
 * out, never interpreted. The strings are passed as UTF-8, cut at the first
 * U+0000, each unpaired surrogate as U+FFFD (one UTF-16 unit, as the
 * surrogate was, so event offsets still count in the caller's string); the
 * numbers are truncated toward zero (2.9 gives 2, -2.9 gives -2, NaN gives
 * 0, the infinities and values beyond the 64-bit range the nearest 64-bit
 * limit).
 *
 * On Linux every call that passes the argument tests gets exactly one
 * terminal event ("end" or "error"), on the JavaScript thread and never
 * inside `speak`, and nothing after it (SpeechErrorCode says when each error
 * comes). The errors found in `speak` itself ("text-too-long",
 * "synthesis-unavailable") arrive on a later turn of the event loop, ahead
 * of the events of utterances still queued; "language-unavailable" comes at
 * the utterance's turn. While any utterance waits for its terminal event the
 * process stays alive, as a timer keeps it; once every utterance has ended,
 * the engine does not keep it alive. `process.exit()` while speaking ends
 * the process at once. On macOS `speak` tests its arguments, speaks nothing
 * and never calls `onEvent`.
 *
 * @param text at most 32,767 UTF-16 units (Web Speech's limit, judged on
 *   `text.length` as given, before the cut at U+0000), else error
 *   "text-too-long"; "" gives "start" then "end", in its place in the queue
 * @param voice a `registerIndex` of `getVoices()` names that voice, whatever
 *   `lang` says; any other number means the best voice for `lang`: the first
 *   with exactly that tag (case and `_`/`-` aside), else one of its primary
 *   language (the voice tagged with the bare language first: "de" for
 *   "de-AT"), else error "language-unavailable"; with `lang` "" and no voice,
 *   the engine's default voice (espeak-ng's "en", English (Great Britain)).
 *   An engine that lists no voices (yet) speaks every `lang` with its
 *   default voice.
 * @param lang a BCP 47 tag; "" means the voice's own language; with a voice
 *   given, `lang` changes nothing. A `lang` that no voice speaks, with no
 *   voice given: error "language-unavailable"
 * @param onEvent called with each event on the JavaScript thread, each call
 *   inside a callback scope of its own (`process.nextTick` and promise jobs
 *   it queues run right after it); a throw goes to
 *   process.on('uncaughtException') like any callback's (without a listener
 *   Node ends the process) and stops nothing: the utterance's later events
 *   and the queue go on
 * @param rate percent of the voice's normal rate, 100 normal; 0 or below
 *   means 100; clamped to the engine's range (espeak-ng: about 46 to 257,
 *   speech-dispatcher: 33 to 300)
 * @throws {TypeError} "Wrong number of arguments" with fewer than four
 *   arguments; otherwise, for the first argument of the wrong type:
 *   "Expected first argument to be string", "Expected second argument to be
 *   integer", "Expected third argument to be string", "Expected forth
 *   argument to be function", "Expected fifth argument to be integer" (also
 *   when the fifth is missing). Any number passes the integer tests.
 */
export function speak(
  text: string,
  voice: number,
  lang: string,
  onEvent: (event: SpeechEvent) => void,
  rate: number
): void;

/**
 * The utterance being spoken stops (its audio within 30 ms) with
 * "interrupted"; the queued ones end with "canceled", in order. Returns at
 * once, and `isSpeaking()` is false right after it. With nothing to cancel,
 * before `init()` and on macOS nothing happens. Ignores its arguments; never
 * throws.
 */
export function cancel(): void;

/**
 * Whether an utterance's audio is playing: true from the moment its start is
 * heard until its end is decided (by the engine, `cancel()` or `deInit()`),
 * so it can turn true a moment before the "start" event is delivered and
 * false before the terminal event is; false while utterances only wait, and
 * always on macOS. Ignores its arguments; never throws.
 */
export function isSpeaking(): boolean;

/** Whether the in-process engine's audio output plays, which one, and why. */
export interface AudioOutputStatus {
  /** An output opened: espeak-ng's utterances would be heard on it. */
  available: boolean;
  /** "PulseAudio" or "ALSA", the one that opened; "" when none did. */
  output: 'PulseAudio' | 'ALSA' | '';
  /**
   * Why each output before it, or every output, was passed over, in the
   * words the engine logs after "no audio output: " before an
   * "audio-hardware" error ("PulseAudio: Connection refused; ALSA: open
   * "default": … (Unknown PCM default)"); "PulseAudio: no answer within
   * 500 ms" for a server that does not answer in time; "" when PulseAudio
   * plays. macOS: "no speech engine behind this module on this platform".
   */
  reason: string;
}

/**
 * Opens the audio output as espeak-ng's first utterance opens it (PulseAudio,
 * else ALSA's "default"), plays nothing on it and closes it, on a thread of
 * the module's own, waiting for it at most 500 ms, as init() waits (a sound
 * server that accepts and never answers, which libpulse waits on far
 * longer, gives "PulseAudio: no answer within 500 ms"). A call made while an
 * earlier probe still waits on a server shares that probe. The probe's
 * thread keeps no process alive. While the engine's own output holds an ALSA
 * device that allows one user, ALSA may answer busy here. speech-dispatcher
 * plays through its daemon's own audio, which this does not ask. macOS:
 * `{ available: false, output: "", reason: "no speech engine behind this
 * module on this platform" }`. Never throws; arguments are ignored.
 */
export function audioOutputStatus(): AudioOutputStatus;
