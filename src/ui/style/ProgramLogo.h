#pragma once

#include <QImage>

namespace ProgramLogo {

// Quietkeep's own logo: the ":/QuietkeepIcon.png" resource, else the largest size of the application's icon; a
// null image when neither is to be had.
QImage image();

} // namespace ProgramLogo
