#pragma once
// The sample that comes with the program (a stained picture and two setup files made for it),
// where it is found and how its setup files are offered in the user's own setup folders.
#include <QString>
#include <QStringList>

#include <string>

namespace tintara {

struct SampleFiles {
    QString folder;      // empty when the sample was not found
    QString picture;     // stained-nuclei.bmp
    QString sortSetup;   // brown-blue.ini: brown against blue nuclei under Brown+L
    QString detectSetup; // detect-nuclei.ini: detection settings that find the nuclei
};

// The sample beside the program (as in the build tree) or where the program is installed,
// looked for from the program's folder.
SampleFiles FindSample(const QString& programFolder);

// Copies the sample's setup files, as "sample-brown-blue.ini" and "sample-detect-nuclei.ini",
// each once, into the folder where the setup-file dialog that loads it starts: the Sort methods
// window's under Brown+L, and the detection window's while methodCaption is the chosen sort
// method's caption (its folder, or the setup root while the unsorted view is current). A file of
// that name that is there already is left as it is: the user may have changed it. Returns the
// files now in place.
QStringList OfferSampleSetups(const SampleFiles& sample, const std::string& programPath,
                              const std::string& methodCaption);

} // namespace tintara
