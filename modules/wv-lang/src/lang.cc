#include "lang.h"

#include <utility>

#include "key.h"

namespace lang {
namespace {

using platform::ObjectToken;
using platform::SourceFlag;
using platform::SourceList;

// A missing flag counts as not set: such a source is not offered.
bool IsOffered(const SourceList& list, size_t position) {
  if (list.Category(position) != platform::KeyboardCategory()) return false;
  return list.Flag(position, SourceFlag::kSelectCapable).value_or(false) &&
         list.Flag(position, SourceFlag::kEnabled).value_or(false);
}

}  // namespace

std::vector<KeyboardLanguage> ListKeyboardLanguages() {
  if (!platform::ServiceUsableOnThisThread()) return {};
  const SourceList list = SourceList::Fetch();
  const platform::CurrentKeyboardSource current = platform::CurrentKeyboardSource::Fetch(list);
  const ObjectToken currentName = current.LocalizedName();

  std::vector<KeyboardLanguage> listing;
  for (size_t position = 0; position < list.Count(); ++position) {
    if (!IsOffered(list, position)) continue;
    // A source with no readable name cannot be shown to the user.
    std::optional<std::string> name = list.LocalizedNameText(position);
    if (!name) continue;
    // Identity, not text: another source whose name merely reads the same
    // is not the current one, and without a current source none is active.
    const ObjectToken nameObject = list.LocalizedName(position);
    const bool active = currentName != platform::kNoObject && nameObject == currentName;
    listing.push_back({active, std::to_string(position), std::move(*name)});
  }
  return listing;
}

void SetKeyboardLanguage(std::string key) {
  if (!platform::ServiceUsableOnThisThread()) return;
  const std::optional<int32_t> position = ReadKey(key);
  if (!position || *position < 0) return;
  const SourceList list = SourceList::Fetch();
  if (static_cast<size_t>(*position) >= list.Count()) return;
  // Category and flags are not looked at: whatever stands there is passed.
  list.Select(static_cast<size_t>(*position));
}

}  // namespace lang
