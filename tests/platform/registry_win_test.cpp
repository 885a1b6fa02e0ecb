// The system's registry read through the platform layer, against values this
// test writes itself under HKEY_CURRENT_USER and HKEY_CLASSES_ROOT, and the
// in-memory registry held to the same answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "platform/memory_registry.h"
#include "platform/registry.h"

namespace crovanta::platform {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kTestKey[] = L"Software\\Crovanta registry test";
constexpr char kTestKeyUtf8[] = "Software\\Crovanta registry test";

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

std::vector<BYTE> BytesOf(const std::wstring& text, bool withNull) {
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return {first, first + (text.size() + (withNull ? 1 : 0)) * sizeof(wchar_t)};
}

// Writes and removes the test's own keys in the real registry.
class RealKeys {
 public:
  explicit RealKeys(RegistryRoot root) : root_(RootKey(root)) {}
  ~RealKeys() { RegDeleteTreeW(root_, kTestKey); }
  RealKeys(const RealKeys&) = delete;
  RealKeys& operator=(const RealKeys&) = delete;

  void SetValue(const std::wstring& name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key = Create(kTestKey);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // A key below the test key whose security refuses every access but the owner's
  // own right to change it back.
  void AddUnreadableKey(const std::wstring& name) {
    const std::wstring path = std::wstring(kTestKey) + L"\\" + name;
    HKEY key = Create(path);
    SECURITY_DESCRIPTOR refuseAll;
    ACL emptyAcl;
    ASSERT_TRUE(InitializeSecurityDescriptor(&refuseAll, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(InitializeAcl(&emptyAcl, sizeof(emptyAcl), ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&refuseAll, TRUE, &emptyAcl, FALSE));
    const LSTATUS status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &refuseAll);
    RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS);
    unreadable_.push_back(path);
  }

  // Gives the unreadable keys their access back, so that they can be removed.
  void ReleaseUnreadableKeys() {
    for (const std::wstring& path : unreadable_) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(root_, path.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR open;
        InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &open);
        RegCloseKey(key);
      }
    }
    unreadable_.clear();
  }

 private:
  HKEY Create(const std::wstring& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
  }

  HKEY root_;
  std::vector<std::wstring> unreadable_;
};

class SystemRegistryTest : public ::testing::TestWithParam<RegistryRoot> {
 protected:
  void TearDown() override { keys_.ReleaseUnreadableKeys(); }

  // Reads `name` of the test key on a worker, so that a reader that never
  // returns fails the test instead of hanging it.
  std::string ReadTestValue(const std::string& name) {
    auto reading = std::async(std::launch::async, [&] {
      auto reader = SystemRegistry().OpenReader(GetParam());
      if (!reader->OpenKeyForReading(kTestKeyUtf8)) {
        throw std::runtime_error("test key not opened");
      }
      return reader->ReadString(name);
    });
    if (reading.wait_for(20s) != std::future_status::ready) {
      // The reader cannot be stopped; the test program ends with the failure.
      std::fprintf(stderr, "Reading '%s' does not return\n", name.c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    return reading.get();
  }

  RealKeys keys_{GetParam()};
};

TEST_P(SystemRegistryTest, StringValuesReadAsTheirText) {
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
    std::string text;
  };
  const Case cases[] = {
      {L"plain", REG_SZ, BytesOf(L"C:\\B\\b.exe \"%1\"", true), "C:\\B\\b.exe \"%1\""},
      {L"expandable", REG_EXPAND_SZ, BytesOf(L"%SystemRoot%\\b.exe", true),
       "%SystemRoot%\\b.exe"},
      {L"", REG_SZ, BytesOf(L"default", true), "default"},
      {L"no null", REG_SZ, BytesOf(L"unterminated", false), "unterminated"},
      {L"empty", REG_SZ, {}, ""},
      {L"non-ASCII", REG_SZ, BytesOf(L"Gr\u00FC\u00DFe \u20AC", true), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
      // Half a character at the end: the reader once offered one byte less than
      // the value held and asked again forever.
      {L"odd", REG_SZ, {'a', 0, 'b', 0, 'c'}, "abc"},
  };
  for (const Case& c : cases) {
    keys_.SetValue(c.name, c.type, c.bytes);
  }
  for (const Case& c : cases) {
    const std::wstring wide = c.name;
    const std::string name(wide.begin(), wide.end());
    EXPECT_EQ(ReadTestValue(name), c.text) << "value '" << name << "'";
  }
  EXPECT_EQ(ReadTestValue("missing"), "");
}

TEST_P(SystemRegistryTest, ValuesWithoutTextRaiseTheReadError) {
  const std::pair<const wchar_t*, std::vector<BYTE>> cases[] = {
      {L"number", {1, 0, 0, 0}},
      {L"empty number", {}},
  };
  for (const auto& [name, bytes] : cases) {
    keys_.SetValue(name, bytes.empty() ? REG_BINARY : REG_DWORD, bytes);
    const std::wstring wide = name;
    const std::string narrow(wide.begin(), wide.end());
    try {
      ReadTestValue(narrow);
      ADD_FAILURE() << "no error for '" << narrow << "'";
    } catch (const RegistryError& error) {
      EXPECT_EQ(std::string(error.what()), InvalidRegistryTypeText(narrow));
    }
  }
}

TEST_P(SystemRegistryTest, KeyThatRefusesReadingExistsButDoesNotOpen) {
  keys_.AddUnreadableKey(L"locked");
  auto reader = SystemRegistry().OpenReader(GetParam());
  const std::string locked = std::string(kTestKeyUtf8) + "\\locked";
  EXPECT_TRUE(reader->KeyExists(locked));
  EXPECT_TRUE(reader->KeyExists("\\" + locked));
  EXPECT_FALSE(reader->OpenKeyForReading(locked));
  EXPECT_EQ(reader->ReadString(""), "");
  EXPECT_FALSE(reader->KeyExists(std::string(kTestKeyUtf8) + "\\missing"));
  EXPECT_FALSE(reader->OpenKeyForReading(std::string(kTestKeyUtf8) + "\\missing"));
}

INSTANTIATE_TEST_SUITE_P(BothRoots, SystemRegistryTest,
                         ::testing::Values(RegistryRoot::CurrentUser, RegistryRoot::ClassesRoot));

// The in-memory registry stands in for the real one in the portable tests, so
// it must answer as the real one does for the same content.
TEST(MemoryRegistryModelTest, AnswersAsTheSystemRegistry) {
  const RegistryRoot root = RegistryRoot::CurrentUser;
  RealKeys real(root);
  real.SetValue(L"Text", REG_SZ, BytesOf(L"value", true));
  real.SetValue(L"Empty", REG_SZ, {});
  real.SetValue(L"Number", REG_DWORD, {7, 0, 0, 0});
  real.AddUnreadableKey(L"Locked");
  MemoryRegistry memory;
  memory.SetString(root, kTestKeyUtf8, "Text", "value");
  memory.SetString(root, kTestKeyUtf8, "Empty", "");
  memory.SetNumber(root, kTestKeyUtf8, "Number", 7);
  memory.DenyOpening(root, std::string(kTestKeyUtf8) + "\\Locked");

  const std::string key = kTestKeyUtf8;
  for (const Registry* registry : {&SystemRegistry(), static_cast<const Registry*>(&memory)}) {
    SCOPED_TRACE(registry == &memory ? "in memory" : "system");
    auto reader = registry->OpenReader(root);
    EXPECT_TRUE(reader->KeyExists(key + "\\Locked"));
    EXPECT_FALSE(reader->OpenKeyForReading(key + "\\Locked"));
    EXPECT_EQ(reader->ReadString("Text"), "");  // nothing open
    EXPECT_FALSE(reader->KeyExists(key + "\\Missing"));
    ASSERT_TRUE(reader->OpenKeyForReading("\\" + key));
    EXPECT_EQ(reader->ReadString("TEXT"), "value");
    EXPECT_EQ(reader->ReadString("Empty"), "");
    EXPECT_EQ(reader->ReadString("Missing"), "");
    EXPECT_THROW(reader->ReadString("Number"), RegistryError);
    reader->CloseKey();
    EXPECT_EQ(reader->ReadString("Text"), "");
  }
  real.ReleaseUnreadableKeys();
}

}  // namespace
}  // namespace crovanta::platform
