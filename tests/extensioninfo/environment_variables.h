#pragma once
// Setting the process's environment variables from a test, on either system;
// the system's own expansion sees the change. And telling Wine from Windows.
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace crovanta::testing {

inline void SetEnvironmentVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironmentVariable(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable there
#else
  unsetenv(name);
#endif
}

// Wine's own services differ from Windows' in a few documented details.
inline bool RunsUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace crovanta::testing
