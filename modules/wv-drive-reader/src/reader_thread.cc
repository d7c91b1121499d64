// The pass runs on a thread of its own wherever the system runs it.
#include <wv/posix/thread.h>

#include "platform.h"

namespace reader::platform {

std::optional<std::string> StartDetachedThread(void (*entry)()) { return wv::StartDetached(entry); }

}  // namespace reader::platform
