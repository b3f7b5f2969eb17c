#pragma once
// Libraries the programs open the first time they are needed, by the name the build found (the
// library's soname), searched for as the loader searches for any library a program is linked
// with; each stays loaded until the program ends.
#include <string>

#include <dlfcn.h>

namespace tintara {

// The library of that soname, or nullptr with why set to the loader's reason.
inline void* OpenSharedLibrary(const char* soname, std::string& why)
{
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        why = error ? error : "unknown reason";
    }
    return library;
}

// The function of that name in library, as call; where it is missing, call is null and why
// (when still empty) gets the loader's reason, so the first missing function is the one named.
template <typename Call>
void FindLibraryCall(void* library, const char* name, Call& call, std::string& why)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
    if (!call && why.empty()) {
        const char* error = ::dlerror();
        why = error ? error : std::string(name) + " is missing";
    }
}

} // namespace tintara
