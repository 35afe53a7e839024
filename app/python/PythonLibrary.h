#pragma once

// The Python library behind the embedded interpreter, loaded the first time the
// interpreter starts rather than with the program: most starts of the program never
// run a script embedded, and loading the library would delay every window.
//
// Python.h has to come before any other header (it sets feature macros that the
// standard headers read), so this header does too.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

// The calls the bridge makes, each named as in the C API. The reference-count
// macros and exception objects of Python.h name symbols of the library itself, so
// the bridge uses Py_DecRef and the two exception objects below instead.
struct TPythonApi
{
#define MV_PYTHON_CALL(name) decltype(&::name) name = nullptr;
#include "PythonLibraryCalls.inc"
#undef MV_PYTHON_CALL
    // Where the library keeps the exception objects.
    PyObject** PyExc_SystemExit = nullptr;
    PyObject** PyExc_KeyboardInterrupt = nullptr;
};

// The library's file name, the one the program was built with.
std::string PythonLibraryName();

// The loaded library's calls, loading it on the first call; null with the reason in
// error when it cannot be loaded or lacks a call. It stays loaded to the end of the
// program, since CPython cannot be unloaded.
const TPythonApi* LoadPythonLibrary(std::string& error);
