#pragma once

namespace hueprep {

// Prepares the process for a limit on its address space (RLIMIT_AS,
// `ulimit -v`), where one is set; does nothing otherwise. Under such a
// limit:
// - the main thread's stack grows only while the limit leaves room: once
//   the memory has run out, any call that needs one more page of stack --
//   an exception's unwinding, a library's error path -- ends in SIGSEGV,
//   wherever it is. The stack is grown now, by more than the run ever uses
//   (some 200 KB); other threads' stacks are mapped whole when they start;
// - glibc's malloc gives each thread that allocates an arena of its own,
//   64 MB of address space mapped at its first allocation, which would take
//   the room of the memory actually used: all threads share one arena;
// - each thread's stack takes as much address space as the limit on the
//   main thread's stack (RLIMIT_STACK, 8 MB by default), where its work
//   needs a few hundred KB: threads are given 2 MB.
// To be called first thing in main().
void adapt_to_address_space_limit();

}  // namespace hueprep
