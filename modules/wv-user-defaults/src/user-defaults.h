// The candidate's stored profile: five texts under fixed keys of the
// application's user defaults, read all-or-nothing and removed together.
#ifndef MODULES_WV_USER_DEFAULTS_SRC_USER_DEFAULTS_H_
#define MODULES_WV_USER_DEFAULTS_SRC_USER_DEFAULTS_H_

#include <optional>
#include <string>

namespace userdefaults {

inline constexpr char keyWVStudentCode[] = "WVStudentCode";
inline constexpr char keyWVEmailAddress[] = "WVEmailAddress";
inline constexpr char keyWVFirstName[] = "WVFirstName";
inline constexpr char keyWVLastName[] = "WVLastName";
inline constexpr char keyWVRegion[] = "WVRegion";

// Owns its texts, so no field can outlive the store's string objects.
struct ProfileData {
  std::string studentCode;
  std::string emailAddress;
  std::string firstName;
  std::string lastName;
  std::string region;
};

ProfileData Get();
void Delete();

// What the profile logic needs of the platform's store. One provider per
// platform is linked in; tests link a scripted one.
namespace store {

// False when the platform gave no store at load.
bool Available();
// Absent when the key is not stored.
std::optional<std::string> StringForKey(const char* key);
// Harmless for a key that is not stored.
void RemoveObjectForKey(const char* key);

}  // namespace store
}  // namespace userdefaults

#endif  // MODULES_WV_USER_DEFAULTS_SRC_USER_DEFAULTS_H_
