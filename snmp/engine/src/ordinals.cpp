// The library's exports by ordinal: the numbers that callers built against
// the library use to reach its factories.
#include "kernel/ordinals.h"
#include "snmpeng/objects.h"
#include "snmpeng/request_session.h"
#include "snmpeng/trap_session.h"
#include "snmpeng/translator.h"

// One entry: the ordinal, the export's name and its address.
#define SNMPENG_ORDINAL(number, function) {number, #function, reinterpret_cast<void*>(&function)}

PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    SNMPENG_ORDINAL(1, vrs_create_var_bind),
    SNMPENG_ORDINAL(2, vrs_create_var_bind_list),
    SNMPENG_ORDINAL(3, vrs_create_pdu),
    SNMPENG_ORDINAL(4, vrs_create_snmp_target),
    SNMPENG_ORDINAL(5, vrs_create_snmp_c_target),
    SNMPENG_ORDINAL(6, vrs_create_snmp_packet),
    SNMPENG_ORDINAL(7, vrs_create_snmp_packet_list),
    SNMPENG_ORDINAL(8, vrs_create_pdu_list),
    SNMPENG_ORDINAL(100, vrs_create_snmp_request_session),
    SNMPENG_ORDINAL(101, vrs_create_snmp_trap_session),
    SNMPENG_ORDINAL(200, vrs_get_snmp_translator),
    SNMPENG_ORDINAL(201, vrs_create_raw_packet),
    {0, nullptr, nullptr},
};

#undef SNMPENG_ORDINAL
