// Test helper: holds a file open without sharing, as another program (a game,
// an editor, a virus scanner) might, until the test lets it go.
// Usage: file_holder_process <path> <ready event> <release event> [share-read | share-read-delete]
// With share-read, others may still read the file but not rename or delete it;
// with share-read-delete they may also rename or delete it, as a scanner lets them.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    DWORD share = 0;
    if (argc == 5 && lstrcmpW(argv[4], L"share-read") == 0) share = FILE_SHARE_READ;
    if (argc == 5 && lstrcmpW(argv[4], L"share-read-delete") == 0) share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    int rc = 4;
    if (ready != nullptr && release != nullptr) {
        SetEvent(ready);
        rc = WaitForSingleObject(release, 120000) == WAIT_OBJECT_0 ? 0 : 5;
    }
    if (ready != nullptr) CloseHandle(ready);
    if (release != nullptr) CloseHandle(release);
    CloseHandle(file);
    return rc;
}
