#pragma once

// The contract modules' start-up steps (record, error and proxy classes into
// the RPC registries), to be run first in the program's main block, and their
// end steps. Each module's pair can also be called on its own.
void RegisterContracts();
void UnregisterContracts();

// Runs the start-up steps now and the end steps when it goes out of scope.
class TContractsRegistration
{
public:
    TContractsRegistration() { RegisterContracts(); }
    ~TContractsRegistration() { UnregisterContracts(); }
    TContractsRegistration(const TContractsRegistration&) = delete;
    TContractsRegistration& operator=(const TContractsRegistration&) = delete;
};
