/* Runtime of a program that mirzel-count instrumented: runs its functions
   on the inputs given on standard input and writes what each run counted.

   Input, one run per line:
     FUNCTION SEED N A1 .. AN M SITE1 VALUE1 .. SITEM VALUEM
       K ARG1 BYTE1 WIDTH1 VALUE1 .. ARGK BYTEK WIDTHK VALUEK
   calls the function of that number (in mirzel-count's index) with the N
   arguments. A call of a bodiless function (an unknown site, numbered
   across the module) returns VALUE where the line gives one; otherwise the
   seed decides whether the site returns one value throughout the run or a
   new one at every call, and which values. A pointer argument points to a
   buffer of its own, zeroed at the start of each run; each of the K
   writes puts VALUE, WIDTH bytes wide, at BYTE of argument ARG's buffer,
   and one of WIDTH 0 makes that argument a null pointer instead.

   The runs share the process, one after another. A run writes one line per
   activation of a function with loops when the activation ends, and one per
   entry into a top-level loop when the next entry or the end of the
   activation ends it:
     A FUNCTION STATE COUNTS | ARGUMENTS | SITES | EXTREMES
     N FUNCTION TOP STATE COUNTS | VALUES | SITES | EXTREMES
   COUNTS holds the returns to each loop's header (back edges), by loop
   number; ARGUMENTS the integer arguments ("-" for others); VALUES the
   values on entry into the loop TOP, by slot; SITES each recorded call's
   value, "*" when it returned several, "-" when it did not run; EXTREMES
   the least and the largest value of each watched cell of memory among
   its samples inside the loops (of the activation, or of the loop TOP on
   that entry), "- -" when there was none. STATE is
   "done", or "open" when the run stopped inside (a loop reached the cap,
   the run's time ran out or the program exited): its counts are then only
   lower bounds; an activation that a longjmp left is "done". A run whose
   signed arithmetic overflows, whose behaviour C
   leaves undefined, ends without its open lines. After each run comes
     E STATUS
   with STATUS "ok", "capped", "overflow", "timeout", or "exit" when the
   program exits, which ends the process. A run that runs out of time ends
   the process as well, from the alarm's handler, which writes the open lines
   and the status with write(2) alone and leaves with _exit: the run may have
   stopped inside malloc or stdio. A run that crashes ends it too; the caller
   starts it again with the runs after it. */

#define _GNU_SOURCE
#include <setjmp.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Returns to one loop's header within one activation, and in one run, at
   which the run stops. */
#define LOOP_CAP 100000
#define RUN_CAP 3000000
#ifndef RUN_SECONDS
#define RUN_SECONDS 20
#endif
#define MAX_DEPTH 256
#define MAX_ARGUMENTS 64
#define MAX_FIXED 64
#define BUFFER_BYTES 512

enum stop { RUNNING, CAPPED, OVERFLOW, TIMEOUT, EXITED };
static const char *const STATUS[] = {"ok", "capped", "overflow", "timeout",
                                     "exit"};
static sigjmp_buf stopped;
static volatile sig_atomic_t stop_reason, in_run;

void __mirzel_dispatch(int32_t function, int64_t *arguments);

enum { NOT_RUN, ONE_VALUE, SEVERAL_VALUES };

struct recorded {
  int state;
  int64_t value;
};

struct extreme {
  int known;
  int64_t least, largest;
};

struct activation {
  int function, arguments, loops, sites, extremes;
  int64_t *argument_values;
  char *argument_known;
  long long *counts;
  struct recorded *calls;
  /* The open entry into a top-level loop, or -1. */
  int nest;
  long long *nest_counts;
  struct recorded *nest_calls;
  int slots;
  int64_t *slot_values;
  char *slot_known;
  struct extreme *range;
  struct extreme *nest_range;
};

static struct activation stack[MAX_DEPTH];
/* Activations deeper than MAX_DEPTH are not followed. */
static int depth, untracked;
static long long run_returns;
static uint64_t run_seed;
static int fixed_count;
static int32_t fixed_sites[MAX_FIXED];
static int64_t fixed_values[MAX_FIXED];

/* A record, built piece by piece in a fixed buffer and written with
   write(2): no allocation and no stdio, so that the alarm's handler can
   write one too (with a buffer of its own). A record longer than the buffer
   goes out in several writes. */
struct line {
  char text[4096];
  size_t length;
};

static void flush(struct line *l) {
  size_t written = 0;
  while (written < l->length) {
    ssize_t n = write(1, l->text + written, l->length - written);
    if (n <= 0)
      break;
    written += (size_t)n;
  }
  l->length = 0;
}

static void add_text(struct line *l, const char *text) {
  for (; *text; text++) {
    if (l->length == sizeof l->text)
      flush(l);
    l->text[l->length++] = *text;
  }
}

static void add_number(struct line *l, long long value) {
  char digits[24];
  int n = sizeof digits - 1;
  /* In unsigned arithmetic, so that the most negative value has a magnitude. */
  unsigned long long magnitude =
      value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  digits[n] = 0;
  do
    digits[--n] = (char)('0' + magnitude % 10);
  while (magnitude /= 10);
  if (value < 0)
    digits[--n] = '-';
  add_text(l, " ");
  add_text(l, digits + n);
}

static void add_recorded(struct line *l, const struct recorded *r, int count) {
  for (int i = 0; i < count; i++) {
    if (r[i].state == ONE_VALUE)
      add_number(l, r[i].value);
    else
      add_text(l, r[i].state == NOT_RUN ? " -" : " *");
  }
}

static void add_extremes(struct line *l, const struct extreme *e, int count) {
  add_text(l, " |");
  for (int i = 0; i < count; i++) {
    if (e[i].known) {
      add_number(l, e[i].least);
      add_number(l, e[i].largest);
    } else {
      add_text(l, " - -");
    }
  }
}

static void emit_nest(struct line *l, const struct activation *a,
                      const char *state) {
  if (a->nest < 0)
    return;
  add_text(l, "N");
  add_number(l, a->function);
  add_number(l, a->nest);
  add_text(l, " ");
  add_text(l, state);
  for (int i = 0; i < a->loops; i++)
    add_number(l, a->nest_counts[i]);
  add_text(l, " |");
  for (int i = 0; i < a->slots; i++) {
    if (a->slot_known[i])
      add_number(l, a->slot_values[i]);
    else
      add_text(l, " -");
  }
  add_text(l, " |");
  add_recorded(l, a->nest_calls, a->sites);
  add_extremes(l, a->nest_range, a->extremes);
  add_text(l, "\n");
  flush(l);
}

static void emit_activation(struct line *l, const struct activation *a,
                            const char *state) {
  emit_nest(l, a, state);
  add_text(l, "A");
  add_number(l, a->function);
  add_text(l, " ");
  add_text(l, state);
  for (int i = 0; i < a->loops; i++)
    add_number(l, a->counts[i]);
  add_text(l, " |");
  for (int i = 0; i < a->arguments; i++) {
    if (a->argument_known[i])
      add_number(l, a->argument_values[i]);
    else
      add_text(l, " -");
  }
  add_text(l, " |");
  add_recorded(l, a->calls, a->sites);
  add_extremes(l, a->range, a->extremes);
  add_text(l, "\n");
  flush(l);
}

/* The buffer of the records outside the alarm's handler. */
static struct line records;

/* The alarm's handler reads the activations below depth at any moment: an
   activation is complete before depth counts it, and the slots of a nest
   entry are counted only while their arrays are in place. */
static void publish(void) { atomic_signal_fence(memory_order_seq_cst); }

static void release(struct activation *a) {
  free(a->argument_values);
  free(a->argument_known);
  free(a->counts);
  free(a->nest_counts);
  free(a->calls);
  free(a->nest_calls);
  free(a->slot_values);
  free(a->slot_known);
  free(a->range);
  free(a->nest_range);
}

/* Ends the run inside its activations, writing their counts so far unless
   its behaviour is undefined. */
static void close_activations(int write_them) {
  /* No alarm while the activations are taken apart. */
  alarm(0);
  for (int i = depth - 1; i >= 0; i--) {
    if (write_them)
      emit_activation(&records, &stack[i], "open");
    release(&stack[i]);
  }
  depth = 0;
  untracked = 0;
}

static void stop(enum stop reason) {
  close_activations(reason != OVERFLOW);
  stop_reason = reason;
  siglongjmp(stopped, 1);
}

/* The run's time is out: its open lines and its status, then the process
   ends, as the run may be stopped anywhere, in malloc or stdio too. */
static void on_alarm(int signal) {
  static struct line timed_out;
  (void)signal;
  if (!in_run)
    return;
  for (int i = depth - 1; i >= 0; i--)
    emit_activation(&timed_out, &stack[i], "open");
  add_text(&timed_out, "E ");
  add_text(&timed_out, STATUS[TIMEOUT]);
  add_text(&timed_out, "\n");
  flush(&timed_out);
  _exit(0);
}

/* The program's own exit ends the process: its runs so far are written. */
static void on_exit_call(void) {
  if (in_run) {
    close_activations(1);
    printf("E %s\n", STATUS[EXITED]);
  }
}

static struct activation *current(void) {
  return depth > 0 && untracked == 0 ? &stack[depth - 1] : NULL;
}

static void record(struct recorded *r, int64_t value) {
  if (r->state == NOT_RUN) {
    r->state = ONE_VALUE;
    r->value = value;
  } else if (r->value != value) {
    r->state = SEVERAL_VALUES;
  }
}

void __mirzel_enter(int32_t function, int32_t arguments, int32_t loops,
                    int32_t sites, int32_t extremes) {
  if (depth == MAX_DEPTH || untracked > 0) {
    untracked++;
    return;
  }
  struct activation *a = &stack[depth];
  a->function = function;
  a->arguments = arguments;
  a->loops = loops;
  a->sites = sites;
  a->extremes = extremes;
  a->range = calloc(extremes + 1, sizeof *a->range);
  a->nest_range = calloc(extremes + 1, sizeof *a->nest_range);
  a->argument_values = calloc(arguments + 1, sizeof *a->argument_values);
  a->argument_known = calloc(arguments + 1, 1);
  a->counts = calloc(loops, sizeof *a->counts);
  a->nest_counts = calloc(loops, sizeof *a->nest_counts);
  a->calls = calloc(sites + 1, sizeof *a->calls);
  a->nest_calls = calloc(sites + 1, sizeof *a->nest_calls);
  a->nest = -1;
  a->slots = 0;
  a->slot_values = NULL;
  a->slot_known = NULL;
  publish();
  depth++;
}

void __mirzel_argument(int32_t index, int64_t value) {
  struct activation *a = current();
  if (!a || index >= a->arguments)
    return;
  a->argument_values[index] = value;
  a->argument_known[index] = 1;
}

/* A value of memory behind a pointer, recorded where the pointer was not
   null. */
void __mirzel_argument_if(int32_t index, int64_t value, _Bool known) {
  if (known)
    __mirzel_argument(index, value);
}

void __mirzel_leave(void) {
  if (untracked > 0) {
    untracked--;
    return;
  }
  if (depth == 0)
    return;
  struct activation *a = &stack[depth - 1];
  emit_activation(&records, a, "done");
  depth--;
  publish();
  release(a);
}

void __mirzel_header(int32_t loop, int32_t top, _Bool returned) {
  struct activation *a = current();
  if (!returned || !a)
    return;
  a->counts[loop]++;
  if (a->nest == top)
    a->nest_counts[loop]++;
  if (a->counts[loop] >= LOOP_CAP || ++run_returns >= RUN_CAP)
    stop(CAPPED);
}

/* The level of activations, for a call that returns twice to keep. */
int32_t __mirzel_level(void) { return depth + untracked; }

/* A call that returns twice returned, again perhaps: a longjmp left the
   activations above the level it kept, which have ended. */
void __mirzel_resume(int32_t level) {
  while (depth + untracked > level) {
    if (untracked > 0)
      untracked--;
    else
      __mirzel_leave();
  }
}

/* A plain build's return to a loop header: it counts towards the run's cap
   alone. */
void __mirzel_pass(_Bool returned) {
  if (returned && ++run_returns >= RUN_CAP)
    stop(CAPPED);
}

void __mirzel_nest_entry(int32_t top, int32_t slots) {
  struct activation *a = current();
  if (!a)
    return;
  emit_nest(&records, a, "done");
  a->slots = 0;
  publish();
  a->nest = top;
  memset(a->nest_counts, 0, a->loops * sizeof *a->nest_counts);
  memset(a->nest_calls, 0, a->sites * sizeof *a->nest_calls);
  memset(a->nest_range, 0, a->extremes * sizeof *a->nest_range);
  free(a->slot_values);
  free(a->slot_known);
  a->slot_values = calloc(slots + 1, sizeof *a->slot_values);
  a->slot_known = calloc(slots + 1, 1);
  publish();
  a->slots = slots;
}

void __mirzel_nest_value(int32_t slot, int64_t value) {
  struct activation *a = current();
  if (!a || slot >= a->slots)
    return;
  a->slot_values[slot] = value;
  a->slot_known[slot] = 1;
}

void __mirzel_nest_value_if(int32_t slot, int64_t value, _Bool known) {
  if (known)
    __mirzel_nest_value(slot, value);
}

void __mirzel_call_value(int32_t site, int32_t top, int64_t value) {
  struct activation *a = current();
  if (!a)
    return;
  record(&a->calls[site], value);
  if (top >= 0 && a->nest == top)
    record(&a->nest_calls[site], value);
}

static void widen_range(struct extreme *e, int64_t value) {
  if (!e->known) {
    e->known = 1;
    e->least = e->largest = value;
  } else if (value < e->least) {
    e->least = value;
  } else if (value > e->largest) {
    e->largest = value;
  }
}

void __mirzel_extreme(int32_t cell, int32_t top, int64_t value) {
  struct activation *a = current();
  if (!a || cell >= a->extremes)
    return;
  widen_range(&a->range[cell], value);
  if (a->nest == top)
    widen_range(&a->nest_range[cell], value);
}

/* A sample of memory behind a pointer, taken where the pointer was not
   null. */
void __mirzel_extreme_if(int32_t cell, int32_t top, int64_t value, _Bool known) {
  if (known)
    __mirzel_extreme(cell, top, value);
}

static uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

/* The ranges the seed chooses from, for the whole run; a third of the values
   are near zero, where loops change their course. */
static const int64_t LOW[] = {-3, -5, -10, -20};
static const int64_t HIGH[] = {3, 10, 20, 20};

static int64_t in_range(uint64_t random) {
  int range = (int)(mix(run_seed ^ 0x5eed) % 4);
  if (random % 3 == 0)
    return (int64_t)((random >> 8) % 5) - 2;
  random >>= 2;
  return LOW[range] +
         (int64_t)(random % (uint64_t)(HIGH[range] - LOW[range] + 1));
}

int64_t __mirzel_unknown(int32_t site) {
  static uint64_t calls;
  for (int i = 0; i < fixed_count; i++)
    if (fixed_sites[i] == site)
      return fixed_values[i];
  uint64_t own = mix(run_seed ^ mix((uint64_t)site + 1));
  if (own & 1)
    return in_range(mix(own));
  return in_range(mix(own ^ mix(++calls)));
}

void __mirzel_overflow(_Bool overflowed) {
  if (overflowed)
    stop(OVERFLOW);
}

/* The memory of the pointer arguments; a run's writes fill it. */
static _Alignas(16) unsigned char buffers[MAX_ARGUMENTS][BUFFER_BYTES];
static char null_argument[MAX_ARGUMENTS];

void *__mirzel_buffer(int32_t index) {
  index %= MAX_ARGUMENTS;
  return null_argument[index] ? NULL : buffers[index];
}

/* Reads a run's writes into the buffers of its pointer arguments; a write
   outside a buffer, or of another width than 1, 2, 4 or 8 bytes, is
   dropped. */
static int read_writes(void) {
  int count;
  memset(buffers, 0, sizeof buffers);
  memset(null_argument, 0, sizeof null_argument);
  if (scanf("%d", &count) != 1)
    return 0;
  for (int i = 0; i < count; i++) {
    int argument, offset, width;
    long long value;
    if (scanf("%d %d %d %lld", &argument, &offset, &width, &value) != 4)
      return 0;
    if (argument < 0 || argument >= MAX_ARGUMENTS)
      continue;
    if (width == 0) {
      null_argument[argument] = 1;
      continue;
    }
    if (offset < 0 || offset + width > BUFFER_BYTES ||
        (width != 1 && width != 2 && width != 4 && width != 8))
      continue;
    /* Little-endian, as the targets the harness runs on. */
    unsigned long long bits = (unsigned long long)value;
    for (int b = 0; b < width; b++, bits >>= 8)
      buffers[argument][offset + b] = (unsigned char)bits;
  }
  return 1;
}

/* Reads one run's line into the arguments, the fixed sites and the
   buffers. */
static int read_run(int *function, int64_t *arguments) {
  unsigned long long seed;
  int count;
  if (scanf("%d %llu %d", function, &seed, &count) != 3)
    return 0;
  run_seed = seed;
  for (int i = 0; i < count; i++) {
    long long value;
    if (scanf("%lld", &value) != 1)
      return 0;
    if (i < MAX_ARGUMENTS)
      arguments[i] = value;
  }
  if (scanf("%d", &fixed_count) != 1)
    return 0;
  for (int i = 0; i < fixed_count; i++) {
    int site;
    long long value;
    if (scanf("%d %lld", &site, &value) != 2)
      return 0;
    if (i < MAX_FIXED) {
      fixed_sites[i] = site;
      fixed_values[i] = value;
    }
  }
  if (fixed_count > MAX_FIXED)
    fixed_count = MAX_FIXED;
  return read_writes();
}

int main(void) {
  int function;
  int64_t arguments[MAX_ARGUMENTS];
  signal(SIGALRM, on_alarm);
  atexit(on_exit_call);
  while (memset(arguments, 0, sizeof arguments),
         read_run(&function, arguments)) {
    run_returns = 0;
    stop_reason = RUNNING;
    in_run = 1;
    if (sigsetjmp(stopped, 1) == 0) {
      alarm(RUN_SECONDS);
      __mirzel_dispatch(function, arguments);
    }
    alarm(0);
    in_run = 0;
    /* The records go out unbuffered: the status must follow them. */
    printf("E %s\n", STATUS[stop_reason]);
    fflush(stdout);
  }
  return 0;
}
