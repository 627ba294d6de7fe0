// A library loaded at run time whose thread-locals live in each thread's
// dynamic TLS block: 32 bytes, the first of them at the block's start.

extern "C" {

thread_local long vexProbeSlots[4];

// Reached through the library's own TLS access (__tls_get_addr), as any
// library loaded later reaches its thread-locals.
__attribute__((visibility("default"))) long* vexProbeSlotsOfThisThread() { return vexProbeSlots; }

}
