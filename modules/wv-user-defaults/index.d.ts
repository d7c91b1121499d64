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
 * Reads the profile afresh from the store. The four required keys (code,
 * e-mail, first name, last name) are all-or-nothing: when any of them is
 * missing, all five properties are empty, and the region is then not even
 * read. The region alone is optional, empty when absent. A key that holds an
 * empty text counts as present.
 * Never throws; arguments are ignored.
 */
export function getUserDefaults(): UserDefaults;

/**
 * Removes the five profile keys from the store, in the order
 * "WVStudentCode", "WVEmailAddress", "WVFirstName", "WVLastName", "WVRegion".
 * Never throws; arguments are ignored.
 */
declare function deleteProfile(): void;
export { deleteProfile as delete };

/** Which profile keys the store holds, and why every value is empty. */
export interface UserDefaultsStatus {
  /**
   * The four required keys are present, so getUserDefaults() gives their
   * values (each of which may be an empty text).
   */
  stored: boolean;
  /**
   * Whether each key is present, by the property getUserDefaults() gives it
   * under: a key that holds an empty text is present, the optional region's
   * too.
   */
  keys: { code: boolean; email: boolean; firstname: boolean; lastname: boolean; region: boolean };
  /**
   * Why getUserDefaults() gives five empty texts; "" when stored. Linux:
   * "no store: neither XDG_CONFIG_HOME nor HOME names a folder", "no profile
   * stored: <folder> does not exist", "no profile stored: <folder> has no
   * WVLastName (all four of WVStudentCode, WVEmailAddress, WVFirstName,
   * WVLastName are needed)", naming every missing key (the module's README
   * lists every reason). macOS: the same words for the user defaults.
   */
  reason: string;
}

/**
 * Looks each of the five keys up afresh, as getUserDefaults() reads them,
 * and says why the profile is empty when it is. It reads the store and
 * changes nothing. Never throws; arguments are ignored.
 */
export function userDefaultsStatus(): UserDefaultsStatus;
