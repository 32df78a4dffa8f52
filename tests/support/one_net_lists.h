// The smallest lists that make a whole run, shared by the end-to-end tests:
// region 24 with net 2401, its host and node 17, one point of node 17, and
// the lines they give.
#pragma once

#include <string>

#include "support/bytes.h"

inline const std::string OldOutput = "an earlier run's VELDRAN.INP\r\n";
inline const std::string ZoneAndRegion = crlfLines({
    "Zone,2,Europe,Somewhere,Sysop,49-1-1,9600,CM",
    "Region,24,Germany,Somewhere,Sysop,49-2-2,9600,CM",
});
inline const std::string NetAlpha = crlfLines({
    "Host,2401,Net_Alpha,Musterstadt,Sysop,49-40-5551234,9600,CM",
    ",17,Sample Box,Musterstadt,Some Sysop,49-40-5551234,9600,CM",
});
inline const std::string NextRegion = crlfLines({"Region,25,Elsewhere,Somewhere,Sysop,49-3-3,9600,CM"});
inline const std::string OneNetNodelist = ZoneAndRegion + NetAlpha + NextRegion;
inline const std::string OneNetPointlist = crlfLines({"H1,abc,2401/17,def", ",1,P1,Town A,Person A,49-6151-111,300,XA"});
inline const std::string OneNetNodeLines = crlfLines({"49-40#MUSTERSTADT (2:2401/0)H", "49-40#MUSTERSTADT (2:2401/17)"});
inline const std::string OneNetPointLines = crlfLines({"49-6151#TOWN A (2:2401/17.1)P"});
inline const std::string OneNetOutput = OneNetNodeLines + OneNetPointLines;
