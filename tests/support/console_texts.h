// The console texts that many tests expect, each with the line ends it is
// printed with, so a change of a message is made in one place.
#pragma once

#include <string>

inline const std::string NoNodelistMessage = "Es konnte keine NODELIST gefunden werden !!!\r\n";
// The node phase's first line and the empty line after it.
inline const std::string NodePhaseHeader = "Erstelle VELDRAN.INP fuer Region 2:24\r\n\r\n";
// The two empty lines that end the node phase.
inline const std::string NodePhaseEnd = "\r\n\r\n";
// The empty line and the advice after the third point list that did not open.
inline const std::string PointlistAdvice = "\r\nNotfalls die POINTS24.??? auf die Endung der NODELIST kopieren !\r\n";
inline const std::string MergeHeader = "Nun vermische ich sie noch ein wenig ;-)  \r\n\r\n";
// The empty line and the last line of a complete run.
inline const std::string RunCompleted = "\r\nDas war's\r\n";
inline const std::string OtherRunMessage = "VELDRAN.INP wird schon von einem anderen Lauf erstellt !!!\r\n";

// The point phase's first lines for the point list `name`.
inline std::string pointPhaseHeader(const std::string& name) {
    return "Lese      :" + name + "\r\nErgaenze VELDRAN.INP mit Points der Region 2:24\r\n\r\n";
}

// The line of nets met in the point list, as printed, and the empty line after it.
inline std::string pointPhaseNets(const std::string& nets) { return nets + "\r\n\r\n"; }
