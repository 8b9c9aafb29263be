#pragma once
// The few operating-system services the programs need, one small function each. Every
// function has a Linux and a Windows definition; nothing else in the code tests the system.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Milliseconds since an arbitrary fixed start; wraps after about 49.7 days.
uint32_t TickCountMs();

struct ProcessEntry
{
    int64_t pid = 0;
    QString exeName; // the executable file name the system records (Linux: full path)
};

// All running processes whose executable name can be read, in the system's snapshot order
// (Linux: ascending pid).
std::vector<ProcessEntry> ProcessSnapshot();

// Ends the process at once; true when the system accepted the termination.
bool TerminateProcess(int64_t pid);

// The version text stored in a program file: the raw "version" member of the ELF package
// metadata note on Linux, "major.minor.release.build" of the version resource on Windows.
// Empty when the file is missing or has no version.
QString FileVersion(const QString &path);

// Keeps the C library's allocator to few memory pools. The players' decoder and output
// threads otherwise each keep a pool of their own after every stop, and an all-day player
// grows by hundreds of megabytes. Call once, early in main.
void LimitAllocatorPools();

// Starts a program file without waiting for it and without arguments, as the shell's
// "open" would; it outlives the caller. Empty text on success, else the system's reason.
QString StartDetached(const QString &path);

enum class RegistryValueKind
{
    Missing,   // the key or the value does not exist
    String,    // REG_SZ, or REG_EXPAND_SZ with its %NAME% references expanded
    NotString, // any other type
};

struct RegistryValue
{
    RegistryValueKind kind = RegistryValueKind::Missing;
    QString text; // only for RegistryValueKind::String
};

// Reads a value of the current user's registry, key path like "Software\Org\App", opened
// read-only and never created. Linux keeps the same data with QSettings in its native format.
RegistryValue ReadUserRegistryValue(const QString &keyPath, const QString &valueName);

// Writes a string value of the current user's registry, creating the key when missing (its
// other values stay). Throws OrvixError with the system's text when it cannot.
void WriteUserRegistryValue(const QString &keyPath, const QString &valueName, const QString &value);

// A program started as the shell's "open" starts a file.
class ShellProcess
{
public:
    virtual ~ShellProcess() = default;
    // Waits at most timeoutMs for the program to end; true once it has ended.
    virtual bool WaitForEnd(int timeoutMs) = 0;
};

// Starts the program file path with parameters (split like a command line, no shell), in a
// normal window. Null when it started and left no process to wait for. Throws OrvixError
// with the system's text when it cannot be started.
std::unique_ptr<ShellProcess> ShellOpen(const QString &path, const QString &parameters);

// Whether users other than the file's owner may read it (Windows: not checked, false).
bool ReadableByOthers(const QString &path);

// Whether the running user owns the file (Windows: true).
bool OwnedByMe(const QString &path);

// Leaves the file readable and writable by its owner alone; false when the system refuses.
bool RestrictToOwner(const QString &path);

} // namespace platform
