/*
 * Defines the globals through which the phases of a run share names, scan state and file slots;
 * static storage zeroes the buffers.
 */
#include "driver/run_state.h"

Text nodelistName;
Text pointlistName;
Text currentLine;

std::uint8_t currentZone = 0;
ShortText<4> currentNet;
ShortText<4> bossNode;
bool keepScanning = true;
bool hostPending = false;
bool hubPending = false;

LineFile listFile;
LineFile runFile;
LineFile secondRunFile;
unsigned char listBuffer[SlotBufferSize];
unsigned char runBuffer[SlotBufferSize];
unsigned char secondRunBuffer[SlotBufferSize];
