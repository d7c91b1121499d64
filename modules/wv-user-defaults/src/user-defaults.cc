#include "user-defaults.h"

namespace userdefaults {

ProfileData Get() {
  ProfileData profile;
  if (!store::Available()) return profile;

  // The four required keys are all-or-nothing; a lookup after a missing key
  // is never made.
  std::optional<std::string> code = store::StringForKey(keyWVStudentCode);
  if (!code) return profile;
  std::optional<std::string> email = store::StringForKey(keyWVEmailAddress);
  if (!email) return profile;
  std::optional<std::string> first = store::StringForKey(keyWVFirstName);
  if (!first) return profile;
  std::optional<std::string> last = store::StringForKey(keyWVLastName);
  if (!last) return profile;

  profile.studentCode = std::move(*code);
  profile.emailAddress = std::move(*email);
  profile.firstName = std::move(*first);
  profile.lastName = std::move(*last);
  profile.region = store::StringForKey(keyWVRegion).value_or("");
  return profile;
}

void Delete() {
  if (!store::Available()) return;
  for (const char* key :
       {keyWVStudentCode, keyWVEmailAddress, keyWVFirstName, keyWVLastName, keyWVRegion}) {
    store::RemoveObjectForKey(key);
  }
}

}  // namespace userdefaults
