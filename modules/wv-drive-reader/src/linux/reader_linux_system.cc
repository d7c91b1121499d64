// The running system's volumes.
#include "reader_linux.h"

namespace reader::platform {

void ForEachMountedVolume(const std::function<void(Volume&)>& visit) {
  linuxfs::ForEachVolume(linuxfs::System{}, visit);
}

}  // namespace reader::platform
