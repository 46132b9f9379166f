#pragma once

// The benchmark families of this executable, registered by main before the run.
namespace tamo::bench {

// Every library operation against its direct platform calls (OperationsBench.cpp).
void RegisterOperationBenchmarks();

}  // namespace tamo::bench
