// corvoferrolapp for Windows: a small dialog that takes the block named on its command
// line, runs the one job on its own thread inside the dialog's WM_USER handler, and closes.

#include "startup/call_port_job.h"
#include "window_system/win32/window_system_win32.h"

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>

#include <cstdio>

#include <optional>
#include <string>

namespace {

using namespace tavlin::bridge;

constexpr int kDialogId = 102;
constexpr int kIconId = 128;

struct DialogState {
    // Empty when the command line was refused; the dialog then stays open until it is dismissed.
    std::optional<std::u16string> mappingName;
    // Loaded in WM_INITDIALOG and released in WM_DESTROY, so it spans the job.
    OleModule oleAccessModule;
    HICON icon = nullptr;
};

void paintMinimised(HWND dialog, HICON icon)
{
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(dialog, &ps);
    ::SendMessageW(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(dialog, &client);
    // The added 1 rounds an odd remainder up: a 37-pixel client with a 32-pixel icon gives (5 + 1)
    // / 2 = 3.
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icon);
    ::EndPaint(dialog, &ps);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, and some messages arrive earlier, hence the
    // null checks below.
    auto *state = reinterpret_cast<DialogState *>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<DialogState *>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        ::SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state->icon));
        ::SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state->icon));
        state->oleAccessModule = loadOleAccessLibrary();
        const wchar_t *commandLine = ::GetCommandLineW();
        // This is the whole line including its first token, so the launcher must pass one that
        // itself begins with the prefix; a line opening with a program path is refused. The cast
        // works because wchar_t is 16 bits wide on Windows.
        state->mappingName = acceptCommandLine(reinterpret_cast<const char16_t *>(commandLine));
        // Posted, not sent, so that initialisation returns before the job starts.
        if (state->mappingName)
            ::PostMessageW(dialog, WM_USER, 0, 0);
        return TRUE;
    }
    // The job runs synchronously on the dialog's thread, and the dialog closes whatever the
    // outcome; runJob's return value is not used.
    case WM_USER: {
        // Nothing may unwind through the dialog procedure.
        try {
            if (state && state->mappingName) {
                // Leaves scope before EndDialog, so it is gone when WM_DESTROY releases the module
                // it was given.
                Win32WindowSystem ws(state->oleAccessModule);
                runJob(*state->mappingName, ws, state->oleAccessModule);
            }
        } catch (...) {
        }
        ::EndDialog(dialog, IDOK);
        return TRUE;
    }
    case WM_PAINT:
        // Only the minimised state is drawn here; FALSE leaves other painting to the dialog
        // manager.
        if (state && ::IsIconic(dialog)) {
            paintMinimised(dialog, state->icon);
            return TRUE;
        }
        return FALSE;
    case WM_QUERYDRAGICON:
        // One of the few messages whose result a dialog procedure returns directly instead of
        // through DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(state ? state->icon : nullptr);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE; // the hidden test button does nothing
    case WM_DESTROY:
        if (state) {
            freeOleAccessLibrary(state->oleAccessModule);
            state->oleAccessModule = {};
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The program runs elevated: libraries load from the system folder only. The call exists
// from Windows 8 on (Windows 7 with its update), so it is looked up.
void loadLibrariesFromSystemOnly()
{
    using SetDirectories = BOOL(WINAPI *)(DWORD);
    // kernel32 is already loaded in the process, so this takes no reference and needs no release.
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetDirectories>(
                                  reinterpret_cast<void *>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                            : nullptr;
    constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
    // When the lookup finds nothing, the default search order stays in force.
    if (set)
        set(kSearchSystem32);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // Has to precede the loading of the accessibility library, since it affects later loads only.
    loadLibrariesFromSystemOnly();
    // Lines on standard output end in "\n" alone, as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES
                                                                    | ICC_LINK_CLASS | ICC_USEREX_CLASSES
                                                                    | ICC_DATE_CLASSES | ICC_COOL_CLASSES
                                                                    | ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS
                                                                    | ICC_NATIVEFNTCTL_CLASS};
    ::InitCommonControlsEx(&controls);
    // The result is kept because only a successful call may be balanced by CoUninitialize; S_FALSE
    // counts as success.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Outlives the modal DialogBoxParamW call, so the pointer stored in the dialog stays valid
    // throughout.
    DialogState state;
    state.icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(kDialogId), nullptr, dialogProc, reinterpret_cast<LPARAM>(&state));

    if (SUCCEEDED(com))
        ::CoUninitialize();
    // The exit code does not reflect the job; its result is in the shared block.
    return 0;
}
