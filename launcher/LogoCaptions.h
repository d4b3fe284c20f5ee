#pragma once

#include <QString>
#include <array>

// Captions of the launcher screen's picture buttons. The artwork generator
// letters them into the pictures and the screen gives them to the controls
// as accessible names, so the two never drift apart.
namespace LogoCaptions {

inline QString Login()
{
    return QStringLiteral("登入");
}

inline QString LogOut()
{
    return QStringLiteral("登出");
}

// Sub-systems 1 to 4: safety, emergency care, disaster and building management.
inline QString SubSystem(int index)
{
    static const std::array<QString, 4> names{QStringLiteral("安全管理"), QStringLiteral("救護管理"),
                                              QStringLiteral("災害管理"), QStringLiteral("建物管理")};
    return names.at(size_t(index));
}

} // namespace LogoCaptions
