// SPDX-License-Identifier: MIT
.pragma library

// Measurement files as their bytes, the way the gauge writes them.

function textBytes(text) {
    const bytes = new Uint8Array(text.length)
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i)
    return bytes.buffer
}

// Thicknesses in mm as written in the file ("10.00"; "0" is a reading without a value).
function pointsFile(thicknesses) {
    return textBytes("SerialId;1234\r\n"
                     + thicknesses.map(t => "24.03.11;09:55:26;" + t + ";5930;1;2\r\n").join(""))
}

function bscanFile(values) {
    return textBytes("B-Scan;24.03.11;09:55:26;1234;5930;1;2\r\n" + values.join("\r\n") + "\r\n")
}

// points: [[depth in hundredths of a mm, level in dB, marker], ...]
function ascanFile(speed, thickness, threshold, points) {
    const buffer = new ArrayBuffer(504)
    const view = new DataView(buffer)
    view.setUint32(0, 0xA5CA0001, true)
    view.setUint32(4, 1234, true)
    view.setUint8(11, 24)
    view.setUint8(12, 3)
    view.setUint8(13, 11)
    view.setUint16(14, thickness, true)
    view.setUint16(16, speed, true)
    view.setUint8(20, threshold)
    view.setUint8(21, points.length)
    points.forEach((p, i) => {
        view.setUint32(24 + 8 * i, p[0], true)
        view.setUint16(28 + 8 * i, p[1], true)
        view.setUint8(30 + 8 * i, p[2])
    })
    return buffer
}

// Three echoes at 4.00, 6.10 and 8.00 mm, thickness 8.00 mm, 5930 m/s: half-wave
// 0.2965 mm, depth range 8 × 1.08 + 0.2965 = 8.9365 mm.
function threeEchoes() {
    return ascanFile(5930, 800, 20, [[400, 50, 1], [610, 45, 2], [800, 40, 3]])
}

// The colour is within `tolerance` of `expected` (sum of channel differences, 0–255 each).
function near(colour, expected, tolerance) {
    return Math.abs(colour.r - expected.r) * 255 + Math.abs(colour.g - expected.g) * 255
           + Math.abs(colour.b - expected.b) * 255 < (tolerance || 40)
}

// The rows of a column of the image painted in about `expected`.
function rowsIn(image, x, expected, tolerance) {
    const rows = []
    for (let y = 0; y < image.height; ++y) {
        if (near(image.pixel(x, y), expected, tolerance))
            rows.push(y)
    }
    return rows
}
