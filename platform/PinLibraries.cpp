#include "platform/PinLibraries.h"

#include <dlfcn.h>
#include <link.h>

void PlatformPinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The program itself and the vDSO have no file to open again.
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
          dlclose(handle);
        return 0;
      },
      nullptr);
}
