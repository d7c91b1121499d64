import type { SpeechBoundaryEvent, SpeechEndEvent, SpeechErrorCode, SpeechErrorEvent, Voice } from './index';

export type {
  SpeechBoundaryEvent,
  SpeechEndEvent,
  SpeechErrorCode,
  SpeechErrorEvent,
  SpeechEvent,
  SpeechStartEvent,
  Voice,
} from './index';

/**
 * The rejection of `speak` (and of `init` when no engine starts, or
 * `deInit()` comes first): an Error whose message is `The utterance ended
 * with the error "<code>"`.
 */
export interface SpeechError extends Error {
  name: 'SpeechError';
  /** Web Speech's error code, as the "error" event gives it. */
  code: SpeechErrorCode;
  /** The utterance's "error" event. */
  event: SpeechErrorEvent;
}

/**
 * Starts the speech engine, as `init()` of the callback functions does, and
 * resolves with its voices (`getVoices()`) once the start that call began is
 * over: at once with espeak-ng, after about a second with
 * speech-dispatcher, whose list comes later than `init()` waits. The engine
 * itself tells it (no polling, no timer), so the speech queue does not hold
 * it back: utterances queued before it, speaking or waiting, are still to
 * end when it resolves, and `cancel()` does not touch it. A second call while
 * the engine runs resolves with the same voices, at once when they are in.
 * While a call waits the process stays alive, as a timer keeps it, for as
 * long as the engine's start may still bring voices: espeak-ng's few
 * milliseconds, speech-dispatcher's bounded by its own waits (1 s for each
 * answer of the daemon, 15 s for each output module's voice list); after a
 * `deInit()` not at all.
 *
 * Resolves with what `getVoices()` answers then: `[]` when the engine lists
 * no voices (it then speaks every `lang` with its default voice) or its list
 * did not come (a speech-dispatcher daemon that stopped answering while it
 * listed), and on macOS, at once, where no engine is behind the module.
 * Rejects with a SpeechError whose `code` is "synthesis-unavailable" when no
 * engine starts (`WV_SPEECH_ENGINE=none`, no library, no daemon), and
 * "canceled" when `deInit()` comes before the voices, on a later turn,
 * without waiting for the engine's start to end.
 */
export function init(): Promise<Voice[]>;

export interface SpeakOptions {
  /** A `registerIndex` of the voices; by default, the best voice for `lang`. */
  voice?: number;
  /** A BCP 47 tag; by default "", the voice's own language (or the engine's default voice). */
  lang?: string;
  /** Percent of the voice's normal rate, 100 normal; by default 0, which means 100. */
  rate?: number;
  /**
   * Called with each "boundary" event, on the JavaScript thread; a throw goes
   * to process 'uncaughtException' and stops nothing.
   */
  onBoundary?: (event: SpeechBoundaryEvent) => void;
}

/**
 * Queues `text` as `speak` of the callback functions does (the same queue,
 * text rules, voice choice and rate) and resolves with its "end" event once
 * the last sample is heard. Rejects with a SpeechError whose `code` is the
 * Web Speech error code of its "error" event ("interrupted" on `cancel()`,
 * "canceled" while queued, "synthesis-unavailable" before `init()`, …;
 * SpeechErrorCode says when each comes) and whose `event` is that event,
 * and on macOS, where nothing is spoken, with "synthesis-unavailable" at
 * once.
 *
 * @throws (as a rejection) {TypeError} "The text must be a string" when
 *   `text` is not a string, "The options must be an object" when `options`
 *   is not one, and for an option of the wrong type `The option "<name>"
 *   must be a <type>` ("The option \"rate\" must be a number"); nothing is
 *   queued then.
 */
export function speak(text: string, options?: SpeakOptions): Promise<SpeechEndEvent>;
