#pragma once

#include <QIcon>

#include <functional>

// What the desktop knows the program by: the names from its reverse-DNS ID (the organisation's
// domain and the application's name; the desktop entry's name for window managers), its version,
// and the icon every window carries. The settings store keeps its own names ("vttimer").
void SetApplicationIdentity();

// The icon in every size built into the program, read when an image of it is first wanted.
QIcon ApplicationIcon();

// The icon the image files make (each added with QIcon::addFile), read from them when an image of
// it is first wanted rather than now.
QIcon DeferredIcon(const QStringList& files);

// The icon make gives, made when an image of it is first wanted rather than now; never null.
QIcon DeferredIconMadeBy(std::function<QIcon()> make);
