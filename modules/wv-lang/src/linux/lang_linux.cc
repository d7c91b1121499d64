// Input sources on Linux: the keyboard groups of the X display in DISPLAY.
// Every XKB group is a keyboard layout the user can lock, so each is a
// selectable keyboard source, in group order; its name is the group's name
// as the server gives it, and the current source is the locked group. Two
// groups of one layout share a name atom, so the current one is told by its
// group index, never by its name.
#include <utility>
#include <vector>

#include "lang.h"
#include "x11_keyboard.h"

namespace lang {
namespace platform {

struct SourceList::State {
  x11::KeyboardSession session;
  std::optional<x11::KeyboardGroups> groups = session.ReadGroups();
  // Asked for all at once, the first time a name is read.
  std::optional<std::vector<std::optional<std::string>>> names;
};

struct CurrentKeyboardSource::State {
  std::optional<size_t> lockedGroup;
};

SourceList::SourceList(std::unique_ptr<State> state) : state_(std::move(state)) {}
SourceList::SourceList(SourceList&&) noexcept = default;
SourceList& SourceList::operator=(SourceList&&) noexcept = default;
SourceList::~SourceList() = default;

SourceList SourceList::Fetch() { return SourceList(std::make_unique<State>()); }

size_t SourceList::Count() const { return state_->groups ? state_->groups->count : 0; }

bool SourceList::IsSelectableKeyboard(size_t) const { return true; }

std::optional<std::string> SourceList::LocalizedName(size_t position) const {
  if (!state_->names) {
    const x11::KeyboardGroups& groups = *state_->groups;
    state_->names = state_->session.ReadNames(std::vector<x11::xcb::Atom>(
        groups.nameAtoms.begin(), groups.nameAtoms.begin() + groups.count));
  }
  return (*state_->names)[position];
}

void SourceList::Select(size_t position) const { state_->session.LockGroup(position); }

CurrentKeyboardSource::CurrentKeyboardSource(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
CurrentKeyboardSource::CurrentKeyboardSource(CurrentKeyboardSource&&) noexcept = default;
CurrentKeyboardSource& CurrentKeyboardSource::operator=(CurrentKeyboardSource&&) noexcept = default;
CurrentKeyboardSource::~CurrentKeyboardSource() = default;

// Read in the same answer as the list's groups, so both describe one moment.
CurrentKeyboardSource CurrentKeyboardSource::Fetch(const SourceList& list) {
  auto state = std::make_unique<State>();
  const std::optional<x11::KeyboardGroups>& groups = list.state_->groups;
  if (groups && groups->lockedGroup < groups->count) state->lockedGroup = groups->lockedGroup;
  return CurrentKeyboardSource(std::move(state));
}

bool CurrentKeyboardSource::IsAt(const SourceList&, size_t position) const {
  return state_->lockedGroup == position;
}

// XCB may be called from any thread; only the environment that loaded the
// module calls it.
bool ServiceUsableOnThisThread() { return true; }

}  // namespace platform
}  // namespace lang
