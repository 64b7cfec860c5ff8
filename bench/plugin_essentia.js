// Reference beat tracker for the plugin benchmark: essentia.js's multi-feature tracker.
// usage: node plugin_essentia.js MODULE_DIR FILE.wav...
// Prints one line per file: the file name, the tracker's CPU seconds (decoding excluded),
// then the beat times in seconds.
"use strict";
const fs = require("fs");
const path = require("path");

const lib = require(path.join(process.argv[2], "essentia.js"));
const essentia = new lib.Essentia(lib.EssentiaWASM);

function readMonoWav(file) {
    const data = fs.readFileSync(file);
    let offset = 12;
    let channels = 1;
    let rate = 44100;
    while (offset + 8 <= data.length) {
        const id = data.toString("ascii", offset, offset + 4);
        const size = data.readUInt32LE(offset + 4);
        if (id === "fmt ") {
            channels = data.readUInt16LE(offset + 10);
            rate = data.readUInt32LE(offset + 12);
        } else if (id === "data") {
            const frames = Math.floor(Math.min(size, data.length - offset - 8) / (2 * channels));
            const samples = new Float32Array(frames);
            for (let i = 0; i < frames; ++i) {
                let sum = 0;
                for (let c = 0; c < channels; ++c) {
                    sum += data.readInt16LE(offset + 8 + 2 * (i * channels + c));
                }
                samples[i] = sum / channels / 32768;
            }
            return { samples, rate };
        }
        offset += 8 + size + (size & 1);
    }
    throw new Error("no data in " + file);
}

for (const file of process.argv.slice(3)) {
    const { samples } = readMonoWav(file);
    const start = process.cpuUsage();
    const vector = essentia.arrayToVector(samples);
    const result = essentia.BeatTrackerMultiFeature(vector);
    const ticks = essentia.vectorToArray(result.ticks);
    const used = process.cpuUsage(start);
    vector.delete();
    const seconds = (used.user + used.system) / 1e6;
    console.log([file, seconds.toFixed(4), ...Array.from(ticks, t => t.toFixed(4))].join(" "));
}
