#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace skorv {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open gives the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened != fd) {
      ::close(opened);
      return;
    }
  }
}

}  // namespace skorv
