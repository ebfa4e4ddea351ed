#pragma once

#include <QLoggingCategory>
#include <QString>

// Where the program's own files are and where the user's files go. Run from its build folder, the
// program finds the template, the sample and the help pages beside its executable, as always; an
// installed program finds them in ../share/chronel, wherever its prefix is, in a folder the user
// may not write.

// Where files were found and copied; off unless QT_LOGGING_RULES turns "chronel.files.info" on.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)

struct ProgramFiles {
    QString dataPath; // the folder of NewTimer.tdb, Sample.tdb and help/, ending in "/"
    bool installed = false;
};

// Beside the executable when the template is there, else ../share/chronel when that folder
// exists; with neither, beside the executable, where a missing template is then reported.
ProgramFiles LocateProgramFiles(const QString& appPath);

// The folder of help pages among the program's files ("" when there is none: the built-in pages).
QString HelpFolder(const ProgramFiles& files);

// The platform's per-user folders: the application's data folder and the documents folder (the
// home folder when there is no documents folder).
QString UserDataFolder();
QString DocumentsFolder();

// Sets App()'s program folder, template and sample paths and the folder file dialogs start in.
// An installed program's practice file is the user's own copy, in userDataFolder, of the installed
// sample, and file dialogs start in documentsFolder; from the build folder, the sample itself and
// the program folder.
void SetUpProgramPaths(const QString& appPath, const ProgramFiles& files, const QString& userDataFolder,
                       const QString& documentsFolder);

// Before the practice file opens: an installed program's copy is made from the installed sample
// when it is missing, and made again when it is of an older data version than the template (the
// update would convert it). False when a needed copy could not be made.
bool PreparePracticeFile();
