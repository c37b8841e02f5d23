// A program that carries Varnex's resources and reads them back as Windows reads them: the
// version record through the version API, the manifest through the activation context the
// loader makes of it, the icon through the loader.
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Examines the resources of its own program file, each kind through the system call that normally
// uses it. Failed checks are reported to stderr and counted here while the run goes on, so one run
// shows every mismatch it reaches. Because nothing stops at a failure, later steps guard
// themselves against data that an earlier one did not get. The count decides the closing line and
// the exit code.
int failures = 0;

// The text states the fault, not the expectation, since it is printed only when the check fails.
void expect(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "resources_stub: %s\n", what);
        ++failures;
    }
}

// The text found lies inside the record, so it is copied out up to its NUL. The marker returned
// for a missing string equals none of the expected values, so absence shows up as a mismatch. The
// record must not be empty; main checks its size before calling.
std::wstring queryText(const std::vector<char>& record, const wchar_t* path)
{
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), path, &text, &length) || !text)
        return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(text));
}

// The identities of the assemblies in an activation context.
std::vector<std::wstring> activeAssemblies(HANDLE context)
{
    std::vector<std::wstring> identities;
    SIZE_T needed = 0;
    // Called without a buffer, this is expected to fail and only reports the size needed, so its
    // result is ignored.
    QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, nullptr,
                 0, &needed);
    std::vector<char> details(needed);
    // An empty list stands for failure here, and main then reports the common controls as missing.
    if (needed == 0
        || !QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation,
                         details.data(), details.size(), nullptr))
        return identities;
    const DWORD count = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(details.data())->ulAssemblyCount;
    // Assemblies are numbered from 1 in this query, hence the start at 1 and the inclusive end: a
    // count of 2 asks for 1 and 2.
    for (DWORD index = 1; index <= count; ++index) {
        DWORD subInstance = index;
        needed = 0;
        QueryActCtxW(0, context, &subInstance,
                     AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
        std::vector<char> assembly(needed);
        if (needed > 0
            && QueryActCtxW(0, context, &subInstance,
                            AssemblyDetailedInformationInActivationContext, assembly.data(), assembly.size(), nullptr)) {
            const auto* info = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly.data());
            // The identity points into this round's buffer, so it is copied into the list before
            // the buffer goes. An assembly without one is skipped.
            if (info->lpAssemblyEncodedAssemblyIdentity)
                identities.emplace_back(info->lpAssemblyEncodedAssemblyIdentity);
        }
    }
    return identities;
}

} // namespace

int main()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    expect(size > 0, "the program file has no version record");
    // With no version record the size is 0 and this stays empty; the size tests below keep the
    // version calls from touching it.
    std::vector<char> record(size);
    expect(size > 0 && GetFileVersionInfoW(self, 0, size, record.data()), "the version record cannot be read");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The path "\\" names the root block, which holds the fixed information. The pointer leads
    // into the record, which has to outlive it.
    expect(size > 0 && VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize)
               && fixedSize >= sizeof(VS_FIXEDFILEINFO),
           "no fixed file information");
    if (fixed) {
        // Each half packs two 16-bit numbers, the higher first: 0x00020000 is 2 and 0, and a low
        // half of 0 adds 0 and 0, giving 2.0.0.0.
        expect(fixed->dwFileVersionMS == 0x00020000 && fixed->dwFileVersionLS == 0, "the file version is not 2.0.0.0");
        expect(fixed->dwProductVersionMS == 0x00020000 && fixed->dwProductVersionLS == 0,
               "the product version is not 2.0.0.0");
        expect(fixed->dwFileType == VFT_APP, "the file type is not an application");
    }

    WORD* translation = nullptr;
    UINT translationSize = 0;
    // Each translation is a pair of 16-bit words, language and then code page. Exactly 4 bytes
    // means there is one pair and no second language.
    expect(size > 0
               && VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &translationSize)
               && translationSize == 4 && translation[0] == 0x0419 && translation[1] == 1251,
           "the translation is not Russian, code page 1251");

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"CompanyName", L"Corvale Software"},
        {L"FileDescription", L"Переименование группы файлов по шаблону"},
        {L"FileVersion", L"2.0.0.0"},
        {L"InternalName", L"Varnex"},
        {L"OriginalFilename", L"Varnex"},
        {L"ProductName", L"Varnex"},
        {L"ProductVersion", L"2.0.0.0"},
        {L"Comments", L"Freeware"},
    };
    for (const auto& string : strings) {
        // The string table is named by the same pair in hexadecimal: language 0419, then 04E3,
        // which is 1251. A change of language or code page has to be made here and in the
        // translation check together.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + string.name;
        if (size > 0 && queryText(record, path.c_str()) != string.value) {
            // Counted by hand because expect takes a fixed text and could not show the value that
            // was read.
            std::fprintf(stderr, "resources_stub: %ls reads %ls\n", string.name, queryText(record, path.c_str()).c_str());
            ++failures;
        }
    }

    // The loader reads the manifest into the program's activation context: the common
    // controls 6 must be among its assemblies, and its run level the invoking user's.
    HANDLE context = nullptr;
    expect(GetCurrentActCtx(&context), "no current activation context");
    const std::vector<std::wstring> assemblies = activeAssemblies(context);
    bool controls6 = false;
    for (const std::wstring& identity : assemblies) {
        // Name and version have to occur in the same identity, so a 6.0 version of some other
        // assembly does not count. The version is matched only as far as "6.0.", which lets the
        // build differ between systems.
        controls6 |= identity.find(L"Microsoft.Windows.Common-Controls") != std::wstring::npos
                     && identity.find(L"version=\"6.0.") != std::wstring::npos;
    }
    expect(controls6, "the activation context holds no common controls 6");
    // This answer has a fixed size, so one call is enough and no size is asked for first.
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    expect(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext,
                        &runLevel, sizeof runLevel, nullptr)
               && runLevel.RunLevel == ACTCTX_RUN_LEVEL_AS_INVOKER,
           "the run level is not asInvoker");
    // GetCurrentActCtx added a reference to the context; it is given back only after the last
    // query that uses it.
    ReleaseActCtx(context);

    // Asked of the program's own module, by resource name; a null module would look among the
    // system's icons instead.
    expect(LoadIconW(GetModuleHandleW(nullptr), L"MAINICON") != nullptr, "no MAINICON icon");

    std::printf("resources_stub: %s\n", failures ? "failed" : "passed");
    return failures ? 1 : 0;
}
