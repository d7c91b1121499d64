/** The candidate's profile. Every property is a string, possibly empty. */
export interface UserDefaults {
  /** Student code ("WVStudentCode"). */
  code: string;
  /** E-mail address ("WVEmailAddress"). */
  email: string;
  /** First name ("WVFirstName"). */
  firstname: string;
  /** Last name ("WVLastName"). */
  lastname: string;
  /** Region ("WVRegion"); optional in the store, empty when absent. */
  region: string;
}

/**
 * Reads the profile afresh from the store. The four required keys are
 * all-or-nothing: when any of them is missing, all five properties are empty.
 * Never throws; arguments are ignored.
 */
export function getUserDefaults(): UserDefaults;

/** Removes the five profile keys from the store. Never throws; arguments are ignored. */
declare function deleteProfile(): void;
export { deleteProfile as delete };
