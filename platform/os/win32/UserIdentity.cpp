/*
 * Reads who a process runs as from its access token: the running user's SID as text, and whether
 * another process shares this user and login session. Both read the token's user record into a
 * sized buffer, which holds the SID itself.
 */
#include "platform/os/win32/UserIdentity.h"

#include "platform/os/win32/WinHandle.h"

#include <sddl.h>
#include <vector>

namespace {

// The token's user record, in a buffer of its own; empty when unreadable.
std::vector<BYTE> TokenUserOf(HANDLE process)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw))
        return {};
    const TWinHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID SidOf(std::vector<BYTE>& user)
{
    // The SID lies inside the buffer, so the pointer is good only while that vector lives.
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

} // namespace

std::wstring CurrentUserSid()
{
    std::vector<BYTE> user = TokenUserOf(::GetCurrentProcess());
    if (user.empty())
        return {};
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(SidOf(user), &text))
        return {};
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

bool RunsAsUsInOurSession(DWORD processId)
{
    DWORD ours = 0;
    DWORD theirs = 0;
    // Sessions are compared first; any failed lookup counts as not ours.
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &ours) || !::ProcessIdToSessionId(processId, &theirs) ||
        ours != theirs)
        return false;
    const TWinHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return false;
    std::vector<BYTE> them = TokenUserOf(process.get());
    std::vector<BYTE> us = TokenUserOf(::GetCurrentProcess());
    return !them.empty() && !us.empty() && ::EqualSid(SidOf(them), SidOf(us));
}
