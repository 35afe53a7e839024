#include "PythonLibrary.h"

#include <dlfcn.h>

namespace {

// A name as the library exports it: Py_BuildValue, say, is a macro for the variant
// that takes sizes as Py_ssize_t.
#define MV_EXPORTED_NAME(name) MV_EXPORTED_NAME_TEXT(name)
#define MV_EXPORTED_NAME_TEXT(name) #name

template <typename T>
bool Resolve(void* library, const char* name, T& target, std::string& error)
{
    target = reinterpret_cast<T>(::dlsym(library, name));
    if (target == nullptr && error.empty())
        error = PythonLibraryName() + " has no " + name;
    return target != nullptr;
}

struct TLoadedLibrary
{
    TPythonApi api;
    void* library = nullptr;
    bool complete = false;
    std::string error;
};

TLoadedLibrary LoadOnce()
{
    TLoadedLibrary loaded;
    // Global: the standard library's extension modules take their symbols from the
    // library as a program linked with it would give them.
    loaded.library = ::dlopen(PythonLibraryName().c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (loaded.library == nullptr) {
        const char* reason = ::dlerror();
        loaded.error = reason != nullptr ? reason : PythonLibraryName() + " could not be loaded";
        return loaded;
    }
    bool complete = true;
#define MV_PYTHON_CALL(name) complete &= Resolve(loaded.library, MV_EXPORTED_NAME(name), loaded.api.name, loaded.error);
#include "PythonLibraryCalls.inc"
#undef MV_PYTHON_CALL
    complete &= Resolve(loaded.library, "PyExc_SystemExit", loaded.api.PyExc_SystemExit, loaded.error);
    complete &= Resolve(loaded.library, "PyExc_KeyboardInterrupt", loaded.api.PyExc_KeyboardInterrupt, loaded.error);
    loaded.complete = complete;
    return loaded;
}

} // namespace

std::string PythonLibraryName()
{
    return MORVANTA_PYTHON_LIBRARY;
}

const TPythonApi* LoadPythonLibrary(std::string& error)
{
    static const TLoadedLibrary loaded = LoadOnce();
    error = loaded.error;
    return loaded.complete ? &loaded.api : nullptr;
}
