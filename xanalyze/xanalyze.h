/*
 * libxanalyze: reads the stream properties and tags of one MP3 file at a time.
 *
 * Call order: xanalyzer_new() once, one of xanalyzer_process_file(),
 * xanalyzer_process_file_at() or xanalyzer_describe_file_at() for each file
 * (always into the same record or facts, if the caller likes; the last gives
 * the record and more), xanalyzer_delete() once. xanalyzer_delete() accepts
 * 0 and unknown handles and then does nothing, so it may follow a failed
 * xanalyzer_new().
 *
 * The handle is a 32-bit instance number, never an address.
 *
 * Texts handed back in the record are UTF-8, terminated, at most 511 bytes
 * (cut on a character boundary), owned by the instance, and stay readable
 * until the next call on that instance.
 *
 * Threads: every function may be called from any thread, and different
 * instances may analyse files at the same time, one instance per thread.
 * One instance serves one thread at a time: two calls on the same handle
 * must not overlap. A handle deleted while another thread is still inside a
 * call on it stays valid until that call returns; the call's texts are then
 * gone with the instance.
 */
#ifndef XANALYZE_H
#define XANALYZE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t xanalyzer_handle;

/* Status values. */
enum {
  XANALYZE_OK = 0,
  XANALYZE_ERR_ARGUMENT = 1,     /* null record or path, or unexpected flags */
  XANALYZE_ERR_HANDLE = 2,       /* the handle names no live instance */
  XANALYZE_ERR_OPEN = 3,         /* the file could not be opened or read */
  XANALYZE_ERR_NOT_MPEG = 4,     /* no confirmed MPEG audio stream; the texts of
                                    any tags are filled in all the same, valid is 0 */
  XANALYZE_ERR_NO_MEMORY = 5,    /* no instance could be made */
  XANALYZE_ERR_TOO_MANY = 6,     /* every instance number is in use */
  XANALYZE_ERR_NOT_FILE = 7      /* not a regular file (a folder, a FIFO, a device):
                                    refused without reading, so it never blocks */
};

/*
 * Limits on tag reading. Whatever sizes and counts a file's tags claim, the
 * analysis of one file reads at most twice XANALYZE_TAG_READ_BYTES bytes of
 * tags in at most twice XANALYZE_TAG_READ_CALLS reads (once for finding the
 * tags, once for reading them), looks at no more than XANALYZE_TAG_ITEMS
 * frames or items of any one tag nor more ID3v2 tags in a row, and reads a
 * compressed ID3v2 frame only XANALYZE_COMPRESSED_FRAME_BYTES far and
 * inflates it no further than XANALYZE_INFLATED_FRAME_BYTES. A tag cut short
 * by these limits gives what was read of it. Together with the search for
 * the audio (a stream must begin within 4 MiB of its tags), this keeps any
 * file, sparse giants included, well below 16 MiB of reading.
 */
enum {
  XANALYZE_TAG_READ_BYTES = 4 << 20,
  XANALYZE_TAG_READ_CALLS = 2048,
  XANALYZE_TAG_ITEMS = 4096,
  XANALYZE_COMPRESSED_FRAME_BYTES = 64 << 10,
  XANALYZE_INFLATED_FRAME_BYTES = 4096
};

/* Values of channel_mode. */
enum {
  XANALYZE_STEREO = 0,
  XANALYZE_JOINT_STEREO = 1,
  XANALYZE_DUAL_CHANNEL = 2,
  XANALYZE_SINGLE_CHANNEL = 3
};

typedef struct xanalyze_record {
  uint32_t mpeg_version;   /* 1, 2, or 25 for MPEG 2.5 */
  uint32_t layer;          /* 1, 2 or 3 */
  uint32_t bitrate;        /* bits per second: nominal (CBR) or average (VBR) */
  uint32_t sample_rate;    /* hertz */
  uint32_t channel_mode;   /* XANALYZE_STEREO ... XANALYZE_SINGLE_CHANNEL */
  uint32_t mono;           /* 1 for a single-channel stream */
  const char *title;       /* null when the tag has no such field */
  const char *artist;
  const char *album;
  const char *year;
  const char *comment;
  uint32_t genre;          /* ID3v1 genre number; 0 means none or see genre_text */
  uint32_t valid;          /* non-zero when a confirmed MPEG audio stream was found */
  uint32_t duration_ms;    /* playing time as a full decode gives it */
  const char *genre_text;  /* with genre 0: a genre the number cannot carry
                              (Blues, or a text outside the list); else null */
} xanalyze_record;

/*
 * The version of the library's results: raised whenever any record it hands
 * back for some file could change (its duration rules, its tag rules, its
 * reading budgets), not with every release. A program that keeps records
 * between runs believes a kept record only under the same number.
 * xanalyze_result_version() gives the number of the library in use, which
 * may differ from the header a program was built with.
 */
#define XANALYZE_RESULT_VERSION 4u  /* 4: free-format frames beyond 640 kbit/s */
uint32_t xanalyze_result_version(void);

/* Makes an instance and stores its handle. Returns 0 or an error number;
 * on failure the handle is set to 0. */
int32_t xanalyzer_new(xanalyzer_handle *handle);

/*
 * Analyses the file at path into *record. flags_a, flags_b and flags_c are
 * always 0, 0 and 4; other values give XANALYZE_ERR_ARGUMENT.
 * Returns 0 when every field of the record describes this file; on any
 * other status the record must be ignored.
 */
int32_t xanalyzer_process_file(xanalyzer_handle handle, const char *path,
                               xanalyze_record *record, int32_t flags_a,
                               int32_t flags_b, int32_t flags_c);

/*
 * As xanalyzer_process_file(), for the file `name` of the open folder
 * `dirfd` (openat() rules: an absolute name ignores dirfd, AT_FDCWD means the
 * current folder). No path is built, so a file deep in a tree is reached
 * however long its full path is. dirfd stays open and is not moved.
 * XANALYZE_ERR_ARGUMENT for a null record or name.
 */
int32_t xanalyzer_process_file_at(xanalyzer_handle handle, int dirfd, const char *name,
                                  xanalyze_record *record);

/* Values of vbr_header_kind: the information frame some encoders put first
 * in a stream (it decodes to silence and is not counted as audio). */
enum {
  XANALYZE_VBR_HEADER_NONE = 0,
  XANALYZE_VBR_HEADER_XING = 1,  /* "Xing": written for a variable stream */
  XANALYZE_VBR_HEADER_INFO = 2,  /* "Info": the same layout, for a constant stream */
  XANALYZE_VBR_HEADER_VBRI = 3
};

/* Values of duration_source: how duration_ms was found. */
enum {
  XANALYZE_DURATION_NONE = 0,            /* no confirmed stream */
  XANALYZE_DURATION_VBR_HEADER = 1,      /* the information header's frame count, which
                                            the stream's bytes agree with */
  XANALYZE_DURATION_CONSTANT_BYTES = 2,  /* the byte count of a stream whose head,
                                            middle and end show one bit rate */
  XANALYZE_DURATION_FRAME_WALK = 3       /* every frame counted */
};

/*
 * What the analyzer knows of a file beyond the record. The struct grows
 * without a new soname, by these rules:
 * - The caller sets size to sizeof(xanalyze_facts) as its own header has it.
 * - The library writes only the first min(size, its own size) bytes, and
 *   writes back in size how many it filled: a caller built with a newer
 *   header than the library in use reads only the fields that lie wholly
 *   within the size it gets back; the rest stay as it set them.
 * - A size below XANALYZE_FACTS_SIZE_1 (the first version's) is refused with
 *   XANALYZE_ERR_ARGUMENT, and nothing is written.
 * - Fields are only ever appended: none is moved, resized or given another
 *   meaning, and every version ends without padding.
 * The stream fields are 0 unless the status is XANALYZE_OK.
 */
typedef struct xanalyze_facts {
  uint32_t size;
  uint32_t vbr_header_kind;  /* XANALYZE_VBR_HEADER_*, found in the stream's first
                                frame, whether or not its figures were believed
                                (duration_source says); here, where the record
                                would otherwise leave padding */
  xanalyze_record record;    /* as xanalyzer_process_file_at() gives it */
  uint64_t stream_offset;    /* where the stream's first frame (an information
                                frame included) begins in the file */
  uint64_t audio_offset;     /* where its first audio frame begins: after the
                                information frame, else stream_offset */
  uint64_t audio_bytes;      /* bytes from audio_offset up to the first tag at
                                the end of the file (or its end), whatever they
                                hold: not only whole frames */
  uint64_t frames;           /* audio frames, the information frame not counted:
                                the header's count with XANALYZE_DURATION_VBR_HEADER,
                                those counted with XANALYZE_DURATION_FRAME_WALK;
                                0 with XANALYZE_DURATION_CONSTANT_BYTES (not counted) */
  uint32_t variable;         /* 1 when record.bitrate is the average of a variable
                                stream (the walk met more than one rate, or a Xing
                                or VBRI header was believed), 0 when it is the
                                stream's nominal rate */
  uint32_t duration_source;  /* XANALYZE_DURATION_* */
} xanalyze_facts;

/* The size of the first version of xanalyze_facts: the least size accepted. */
#define XANALYZE_FACTS_SIZE_1 (offsetof(xanalyze_facts, duration_source) + sizeof(uint32_t))

/*
 * As xanalyzer_process_file_at(), into facts->record, with the facts beyond
 * the record: one analysis of the file gives both. facts->size must be set
 * (see xanalyze_facts); XANALYZE_ERR_ARGUMENT for null facts, a size below
 * XANALYZE_FACTS_SIZE_1 or a null name. Any other status but XANALYZE_OK
 * leaves the stream fields 0; the record then follows the rules of
 * xanalyzer_process_file_at().
 */
int32_t xanalyzer_describe_file_at(xanalyzer_handle handle, int dirfd, const char *name,
                                   xanalyze_facts *facts);

/* Values of xanalyze_check.status. */
enum {
  XANALYZE_CHECK_SOUND = 0,      /* nothing found */
  XANALYZE_CHECK_NOTE = 1,       /* only the metadata or the edges are off; the audio is whole */
  XANALYZE_CHECK_DAMAGED = 2,    /* audio bytes lost, cut or corrupt */
  XANALYZE_CHECK_UNREADABLE = 3  /* no MPEG audio, or the file could not be read whole */
};

/* Values of xanalyze_problem.kind. Their names ("lost_sync") are stable:
 * xanalyze_problem_kind_name() gives them. New kinds are only appended. */
enum {
  XANALYZE_PROBLEM_TRUNCATED = 0,       /* the last frame is cut, or the audio ends before
                                           its information header's byte count */
  XANALYZE_PROBLEM_LOST_SYNC = 1,       /* bytes inside the stream that are no frames */
  XANALYZE_PROBLEM_JUNK_BEFORE = 2,     /* bytes between the head tags and the first frame */
  XANALYZE_PROBLEM_JUNK_AFTER = 3,      /* bytes after the last frame that are no known tag */
  XANALYZE_PROBLEM_CRC = 4,             /* a protected frame whose CRC-16 does not match */
  XANALYZE_PROBLEM_MIXED = 5,           /* version, layer, sample rate or channels change */
  XANALYZE_PROBLEM_COUNT_MISMATCH = 6,  /* the information header's frame or byte count
                                           differs from the stream */
  XANALYZE_PROBLEM_NO_VBR_HEADER = 7,   /* a variable bit rate without Xing or VBRI header */
  XANALYZE_PROBLEM_FEW_FRAMES = 8,      /* fewer than 10 frames */
  XANALYZE_PROBLEM_NO_AUDIO = 9,        /* no MPEG audio at all */
  XANALYZE_PROBLEM_TAG = 10             /* a tag cut, doubled, out of place or at odds
                                           with itself */
};

/* One problem a check found. The struct keeps this layout for good. */
typedef struct xanalyze_problem {
  uint32_t kind;       /* XANALYZE_PROBLEM_* */
  uint32_t damages;    /* 1: it costs audio (the file is damaged), 0: a note */
  uint64_t offset;     /* the byte where it starts */
  uint64_t frame;      /* audio frames before it (0 for the stream as a whole) */
  uint64_t ms;         /* playing time before it, in milliseconds */
  uint64_t bytes;      /* how many bytes it covers; 0 where it has no extent */
  const char *detail;  /* a few words in English, such as "1200 frames instead of
                          1500"; never null, often empty */
} xanalyze_problem;

/*
 * The check of a whole file: every byte read, every frame walked. Nothing is
 * written or repaired. The struct grows by the rules of xanalyze_facts (size
 * first, set by the caller; fields only appended; XANALYZE_CHECK_SIZE_1 the
 * least size accepted). problems points to the first problems_kept
 * problems (at most 64), owned by the instance until its next call;
 * problem_count counts all of them.
 */
typedef struct xanalyze_check {
  uint32_t size;
  uint32_t status;                /* XANALYZE_CHECK_* */
  uint64_t frames;                /* audio frames, the information frame not counted */
  uint64_t audio_bytes;           /* bytes of whole frames, the information frame counted */
  uint64_t unidentified_bytes;    /* bytes that are neither frames nor known tags */
  uint64_t problem_count;
  const xanalyze_problem *problems;
  uint32_t problems_kept;
  uint32_t changed;               /* 1: the file changed while it was checked (its
                                     status is then XANALYZE_CHECK_UNREADABLE) */
  uint8_t fingerprint[16];        /* XXH3-128 of the audio frames' bytes (every frame
                                     but the information frame; no tags, no junk),
                                     big-endian; all zeros when there is no audio */
} xanalyze_check;

#define XANALYZE_CHECK_SIZE_1 (offsetof(xanalyze_check, fingerprint) + 16)

/*
 * Checks the file `name` of the open folder dirfd (openat() rules), reading
 * all of it in large reads and passing over the holes of a sparse file.
 * Returns XANALYZE_OK when the check ran (whatever it found: see status),
 * XANALYZE_ERR_OPEN or XANALYZE_ERR_NOT_FILE when the file could not be
 * opened as a regular file (status is then XANALYZE_CHECK_UNREADABLE), and
 * XANALYZE_ERR_ARGUMENT for a null check or name or a size below
 * XANALYZE_CHECK_SIZE_1.
 */
int32_t xanalyzer_check_file_at(xanalyzer_handle handle, int dirfd, const char *name,
                                xanalyze_check *check);

/* The stable name of a problem kind ("truncated", "lost_sync", ...), or ""
 * for a number this library does not know. */
const char *xanalyze_problem_kind_name(uint32_t kind);

/* Releases the instance. Returns 0, or XANALYZE_ERR_HANDLE for 0 or an
 * unknown handle (which is otherwise harmless). */
int32_t xanalyzer_delete(xanalyzer_handle handle);

#ifdef __cplusplus
}
#endif

#endif
