#pragma once
// Every stored procedure that the desk client and the chair player declare, with the
// signatures the server must offer.
#include "db/ProcedureDef.h"

enum class ProgramKind
{
    DeskClient,
    ChairPlayer
};

namespace ProcedureCatalog {

// The procedures one program declares, in a fixed order.
QList<ProcedureDef> forProgram(ProgramKind program);

} // namespace ProcedureCatalog
