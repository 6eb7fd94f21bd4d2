/* Sends a known stereo signal through another JACK client and compares what
 * comes back with what was sent, sample for sample and bit for bit.
 *   tq9_jack_loop CLIENT IN_PREFIX OUT_PREFIX FRAMES
 * connects tq9-source:out_N to CLIENT:IN_PREFIXN and CLIENT:OUT_PREFIXN to
 * tq9-sink:return_N (N = 1, 2), lets the graph settle, then compares FRAMES
 * frames. The source feeds the sink directly too, so both signals reach the
 * sink in the same cycle: a plug-in without latency returns them unchanged
 * in that cycle. Exit status 0 when every sample is identical. */
#define _POSIX_C_SOURCE 200809L

#include <jack/jack.h>

#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define CHANNELS 2
/* Periods to wait after connecting: the server applies a new graph on a
 * later cycle. */
#define SETTLE_PERIODS 8
/* 10 s in the 10 ms ticks of the main loop. */
#define STALL_TICKS 1000

static jack_port_t* source_ports[CHANNELS];
static jack_port_t* direct_ports[CHANNELS];
static jack_port_t* return_ports[CHANNELS];
static uint32_t noise[CHANNELS] = { 0x9e3779b9u, 0x7f4a7c15u };

static volatile sig_atomic_t settle_left = -1;
static volatile long source_cycles;
static volatile long sink_cycles;
static volatile int server_gone;
static volatile long frames_wanted;
static volatile long frames_compared;
static volatile long samples_different;
static volatile long first_difference = -1;
static volatile double largest_difference;
static volatile double loudest_sample;

/* Full-scale noise, a different sequence in each channel, so that a gain,
 * an offset, a swapped or dropped channel or a delay all show. */
static float next_sample(int channel)
{
    uint32_t x = noise[channel];
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noise[channel] = x;
    return (float) ((double) x / 2147483648.0 - 1.0);
}

static int play(jack_nframes_t frames, void* unused)
{
    (void) unused;
    ++source_cycles;
    for (int c = 0; c < CHANNELS; ++c) {
        float* out = jack_port_get_buffer(source_ports[c], frames);
        for (jack_nframes_t i = 0; i < frames; ++i)
            out[i] = next_sample(c);
    }
    return 0;
}

static int compare(jack_nframes_t frames, void* unused)
{
    (void) unused;
    ++sink_cycles;
    if (settle_left > 0) {
        --settle_left;
        return 0;
    }
    if (settle_left < 0 || frames_compared >= frames_wanted)
        return 0;

    jack_nframes_t count = frames;
    if (frames_wanted - frames_compared < (long) count)
        count = (jack_nframes_t) (frames_wanted - frames_compared);
    for (int c = 0; c < CHANNELS; ++c) {
        const float* sent = jack_port_get_buffer(direct_ports[c], frames);
        const float* back = jack_port_get_buffer(return_ports[c], frames);
        for (jack_nframes_t i = 0; i < count; ++i) {
            if (fabs(sent[i]) > loudest_sample)
                loudest_sample = fabs(sent[i]);
            if (memcmp(&sent[i], &back[i], sizeof(float)) == 0)
                continue;
            ++samples_different;
            if (first_difference < 0)
                first_difference = frames_compared + (long) i;
            const double difference = fabs((double) sent[i] - (double) back[i]);
            if (difference > largest_difference)
                largest_difference = difference;
        }
    }
    frames_compared += count;
    return 0;
}

static void shut_down(void* unused)
{
    (void) unused;
    server_gone = 1;
}

static jack_client_t* open_client(const char* name)
{
    jack_status_t status;
    jack_client_t* client = jack_client_open(name, JackNoStartServer | JackUseExactName, &status);
    if (client == NULL) {
        fprintf(stderr, "cannot open JACK client %s (status 0x%x)\n", name, (unsigned) status);
        exit(1);
    }
    jack_on_shutdown(client, shut_down, NULL);
    return client;
}

static jack_port_t* add_port(jack_client_t* client, const char* name, unsigned long flags)
{
    jack_port_t* port = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, flags, 0);
    if (port == NULL) {
        fprintf(stderr, "cannot register port %s\n", name);
        exit(1);
    }
    return port;
}

static void connect_ports(jack_client_t* client, const char* from, const char* to)
{
    if (jack_connect(client, from, to) != 0) {
        fprintf(stderr, "cannot connect %s to %s\n", from, to);
        exit(1);
    }
    printf("connected %s -> %s\n", from, to);
}

int main(int argc, char** argv)
{
    if (argc != 5 || atol(argv[4]) <= 0) {
        fprintf(stderr, "usage: %s CLIENT IN_PREFIX OUT_PREFIX FRAMES\n", argv[0]);
        return 2;
    }
    const char* client_name = argv[1];
    frames_wanted = atol(argv[4]);

    jack_client_t* source = open_client("tq9-source");
    jack_client_t* sink = open_client("tq9-sink");
    char name[256];
    for (int c = 0; c < CHANNELS; ++c) {
        snprintf(name, sizeof name, "out_%d", c + 1);
        source_ports[c] = add_port(source, name, JackPortIsOutput);
        snprintf(name, sizeof name, "direct_%d", c + 1);
        direct_ports[c] = add_port(sink, name, JackPortIsInput);
        snprintf(name, sizeof name, "return_%d", c + 1);
        return_ports[c] = add_port(sink, name, JackPortIsInput);
    }
    jack_set_process_callback(source, play, NULL);
    jack_set_process_callback(sink, compare, NULL);
    if (jack_activate(source) != 0 || jack_activate(sink) != 0) {
        fprintf(stderr, "cannot activate the JACK clients\n");
        return 1;
    }

    char from[256], to[256];
    for (int c = 0; c < CHANNELS; ++c) {
        snprintf(from, sizeof from, "tq9-source:out_%d", c + 1);
        snprintf(to, sizeof to, "%s:%s%d", client_name, argv[2], c + 1);
        connect_ports(source, from, to);
        snprintf(to, sizeof to, "tq9-sink:direct_%d", c + 1);
        connect_ports(source, from, to);
        snprintf(from, sizeof from, "%s:%s%d", client_name, argv[3], c + 1);
        snprintf(to, sizeof to, "tq9-sink:return_%d", c + 1);
        connect_ports(sink, from, to);
    }
    settle_left = SETTLE_PERIODS;

    /* A graph that stops moving is reported, rather than waited on. */
    const struct timespec tick = { 0, 10 * 1000 * 1000 };
    long last_cycles = -1;
    int still_ticks = 0;
    while (frames_compared < frames_wanted) {
        nanosleep(&tick, NULL);
        if (sink_cycles != last_cycles) {
            last_cycles = sink_cycles;
            still_ticks = 0;
        } else if (++still_ticks == STALL_TICKS || server_gone) {
            fprintf(stderr, "FAILED the graph stopped: %s; %ld source and %ld sink cycles, %ld frames compared\n",
                    server_gone ? "the server shut the client down" : "no cycle for 10 s",
                    source_cycles, sink_cycles, frames_compared);
            return 1;
        }
    }

    const unsigned rate = (unsigned) jack_get_sample_rate(sink);
    jack_client_close(sink);
    jack_client_close(source);

    printf("compared %ld frames x %d channels at %u Hz: %ld samples differ, largest difference %g,"
           " loudest sample %g\n",
           frames_compared, CHANNELS, rate,
           samples_different, largest_difference, loudest_sample);
    if (samples_different != 0) {
        fprintf(stderr, "FAILED first difference at frame %ld\n", first_difference);
        return 1;
    }
    return 0;
}
