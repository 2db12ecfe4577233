// The device-option plug-in: finds printers on the network, selects one and
// reads its system attributes and installed options. Every result is 32-bit;
// 0 is success except where stated. The handle is a 32-bit number.
//
// The plug-in reads its settings from "optplug.ini" in the folder given to
// VmqPluginInit. With "mode=snmp" it asks real agents with SNMP GETs; with
// "mode=fixture" it answers from the same file (failures, delays, IPX).
#pragma once

#include <cstdint>

extern "C" {
int32_t VmqPluginInit(const char* folder, const char* version, uint32_t* handle);
int32_t VmqPluginUnInit(uint32_t handle);
int32_t VmqPluginFindClearFilter(uint32_t handle);
int32_t VmqPluginFindAddFilter(uint32_t handle, const char* oid);
// Low 16 bits of *count: the devices found.
int32_t VmqPluginFindDeviceSNMP(uint32_t handle, const char* address, int32_t protocol, uint32_t* count);
// 1 while it hands out the next device of the last discovery, else 0.
int32_t VmqPluginGetDeviceNext(uint32_t handle, char address[32], char name[256], char third[256], char oid[256]);
int32_t VmqPluginInitDevice(uint32_t handle, const char* address, const char* oid, int32_t protocol);
int32_t VmqPluginRefreshSystemAttributes(uint32_t handle);
int32_t VmqPluginRefreshInternetSalutation(uint32_t handle);
int32_t VmqPluginRefreshOptions(uint32_t handle);
// 1 when the option of that bit is installed.
int32_t VmqPluginHasOption(uint32_t handle, uint32_t bit);
int32_t VmqPluginGetOptionValueBoolean(uint32_t handle, const char* name, uint32_t* value);
int32_t VmqPluginGetOptionValueInteger(uint32_t handle, const char* name, int32_t* value);
int32_t VmqPluginGetOptionValueUInteger(uint32_t handle, const char* name, uint32_t* value);
// value holds 64 bytes.
int32_t VmqPluginGetOptionValueString(uint32_t handle, const char* name, char* value);
}

// The private arc under which the snmp mode reads a printer's options:
// <arc>.1.0 the installed-option bits (INTEGER), <arc>.2.<n>.0 the value of
// the n-th name of kOptionValueNames (INTEGER or OCTET STRING).
inline constexpr const char* kOptplugOptionArc = "1.3.6.1.4.1.32473.500";
inline constexpr const char* kOptplugValueNames[] = {
    "FAXUnit", "FAXISDNG4Kit", "FAXLineSwitchKit", "MemorySizeInKByte", "MemorySizeInMByte",
    "NumberOfInputTray", "InputTrayIndex", "InputTrayType", "InputTrayMaxCapacityInSheets",
    "InputTrayCurrentLevelInPercent", "InputTrayMediaSize", "InputTrayMediaDirection", "PrinterRomVersion",
    "InputTrayName", "InputTrayDescription"};
