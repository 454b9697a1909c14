#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Independent model of the building blocks' arithmetic.

Every single-precision operation is done in double and rounded to binary32
right away (exact for +, -, *, / since double has more than twice the bits),
in the order the blocks evaluate it; the body filter is plain double.
Prints the expected values of reference_values_test.cpp as C++ initialisers
(the block after its "values printed by reference_model.py" line, which
clang-format then reflows):

    python3 tests/engine-blocks/reference_model.py

Only the fixed body tables are read from engine/BodyTables.cpp (their digits
are pinned by a hash in the test).
"""
import math
import os
import re
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def fbits(x):
    return '0x%08xu' % struct.unpack('I', struct.pack('f', x))[0]


def dbits(x):
    return '0x%016xull' % struct.unpack('Q', struct.pack('d', x))[0]


def fnv_f32(values):
    h = 0xcbf29ce484222325
    for v in values:
        for b in struct.pack('<f', v):
            h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '0x%016xull' % h


def fnv_f64(values):
    h = 0xcbf29ce484222325
    for v in values:
        for b in struct.pack('<d', v):
            h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '0x%016xull' % h


class Rng:
    state = 1

    @classmethod
    def seed(cls, n):
        cls.state = n & 0xffffffff

    @classmethod
    def next(cls):
        cls.state = (cls.state * 214013 + 2531011) & 0xffffffff
        return (cls.state >> 16) & 0x7fff

    @classmethod
    def uniform(cls):
        return f32(f32(float(cls.next() % 10000) / 5000.0) - 1.0)

    @classmethod
    def uniform_double(cls):
        return (cls.next() % 10000) / 5000.0 - 1.0


class Envelope:
    def __init__(self, rate):
        self.rate = f32(float(rate))
        self.state = 4
        self.times = [0.0, 0.0, 0.0, 0.0]
        self.steps = [0.0, 0.0, 0.0]
        self.level = 0.0

    def _steps(self):
        a, d, s, r = self.times
        self.steps = [f32(1.0 / f32(f32(a * self.rate) + 1.0)),
                      f32(f32(1.0 - s) / f32(f32(d * self.rate) + 1.0)),
                      f32(s / f32(f32(r * self.rate) + 1.0))]

    def set_times(self, a, d, s, r):
        self.times = [f32(a), f32(d), f32(s), f32(r)]
        self._steps()

    def set_sustain(self, v):
        self.times[2] = f32(v)
        self.level = f32(v)
        self._steps()

    def trigger(self):
        self.state, self.level = 0, 0.0

    def release(self):
        self.state = 3

    def tick(self):
        if self.state == 0:
            self.level = f32(self.level + self.steps[0])
            if self.level >= 1.0:
                self.level, self.state = 1.0, 1
        elif self.state == 1:
            self.level = f32(self.level - self.steps[1])
            if self.level <= self.times[2]:
                self.level, self.state = self.times[2], 2
        elif self.state == 3:
            self.level = f32(self.level - self.steps[2])
            if self.level <= 0.0:
                self.level, self.state = 0.0, 4
        return self.level


TRIANGLE = ([f32(i / 64) for i in range(64)] + [f32((64 - i) / 64) for i in range(64)] +
            [f32(-i / 64) for i in range(64)] + [f32((i - 64) / 64) for i in range(64)] + [0.0])


def lfo_increment(rate, hz):
    v = f32(f32(f32(256.0 * f32(hz)) / f32(rate)) * 16777216.0)
    return int(v) & 0xffffffff


class Lfo:
    def __init__(self, rate):
        self.rate = f32(rate)
        self.phase = 0
        self.increment = lfo_increment(rate, 1.0)

    def tick(self):
        i = self.phase >> 24
        frac = f32((self.phase & 0xffffff) * 2.0 ** -24)
        self.phase = (self.phase + self.increment) & 0xffffffff
        return f32(TRIANGLE[i] + f32(f32(TRIANGLE[i + 1] - TRIANGLE[i]) * frac))


SIXTH = f32(1.0 / 6.0)


class Line:
    def __init__(self, capacity):
        self.cap = capacity
        self.write, self.read, self.length = capacity - 1, 0, 1
        self.w = [0.0, 0.0, 1.0, 0.0]
        self.buf = [0.0] * capacity
        self.burst = [0.0] * (2 * capacity)
        self.burst_pos = self.burst_left = 0
        self.last = 0.0

    def set_delay(self, d):
        d = f32(d)
        c = float(math.ceil(d))
        self.length = min(int(c) + 1, self.cap - 1)
        D = f32(2.0 - f32(c - d))
        self.w = [f32(f32(f32(f32(D - 1) * f32(D - 2)) * f32(D - 3)) * -SIXTH),
                  f32(f32(f32(D * f32(D - 2)) * f32(D - 3)) * 0.5),
                  f32(f32(f32(D * f32(D - 1)) * f32(D - 3)) * -0.5),
                  f32(f32(f32(D * f32(D - 1)) * f32(D - 2)) * SIXTH)]
        self.read = (self.write - self.length) % self.cap

    def tick(self, x):
        b, w = self.buf, self.w
        b[self.write] = f32(x)
        p0 = self.read
        p1 = 0 if p0 + 1 >= self.cap else p0 + 1
        p2 = 0 if p1 + 1 >= self.cap else p1 + 1
        p3 = 0 if p2 + 1 >= self.cap else p2 + 1
        if self.burst_left > 0:
            b[p0] = f32(b[p0] + self.burst[self.burst_pos])
            self.burst_pos += 1
            self.burst_left -= 1
        y = f32(f32(f32(f32(b[p3] * w[0]) + f32(b[p2] * w[1])) + f32(b[p1] * w[2])) +
                f32(b[p0] * w[3]))
        self.last = y
        self.write = (self.write + 1) % self.cap
        self.read = (self.read + 1) % self.cap
        return y

    def excite(self, seed, brightness):
        Rng.seed(seed)
        brightness = f32(brightness)
        k = f32(f32(brightness * brightness) + f32(0.001))
        L = self.length
        N = 2 * L
        b = self.burst
        s = 0.0
        for i in range(N):
            s = f32(s + f32(f32(Rng.uniform() - s) * k))
            b[i] = s
        s = 0.0
        for i in range(N):
            s = f32(s + f32(f32(b[i] - s) * k))
            b[i] = s
        self.burst_left, self.burst_pos = N, 0
        total = 0.0
        for i in range(N):
            total = f32(total + b[i])
        mean = f32(total / float(N))
        step = f32(1.0 / float(L))
        r = peak = 0.0
        for i in range(N):
            b[i] = f32(b[i] - f32(mean * r))
            r = f32(r + step)
            peak = max(peak, abs(b[i]))
        g = f32(1.0 / peak)
        for i in range(N):
            b[i] = f32(b[i] * g)
        w = 1.0
        for i in range(L, N):
            b[i] = f32(b[i] * w)
            w = f32(w - step)


def random_body(seed, count):
    Rng.seed(seed)
    out = []
    for _ in range(count):
        a = Rng.uniform_double()
        b = Rng.uniform_double()
        out.append(f32(0.95) * a * b)
    return out


class Body:
    def __init__(self, capacity):
        self.cap = capacity
        self.use_b = False
        self.interval, self.order, self.gain, self.counter = 8, 1, 1.0, 0
        self.set1, self.set2 = [0.0] * capacity, [0.0] * capacity
        self.state_a, self.state_b = [0.0] * capacity, [0.0] * capacity
        self.coef = [0.0] * capacity
        self.warp_k = self.norm = 0.0

    def compute(self, lam, gain, mix):
        self.gain = gain
        self.warp_k = 1.0 - lam * lam
        d, s, e = 1.0, 0.0, -lam
        for i in range(self.order):
            c = (self.set1[i] + (self.set2[i] - self.set1[i]) * mix) * gain
            self.coef[i] = c
            p = e - c * d
            t = c * e
            s = s + t
            d = d - t
            e = -lam * p
        self.norm = 1.0 / (1.0 - s)

    def reset(self):
        self.state_a, self.state_b = [0.0] * self.cap, [0.0] * self.cap

    def process(self, x, lam, mix):
        if self.counter % self.interval == 0:
            self.compute(lam, self.gain, mix)
        s, o = (self.state_b, self.state_a) if self.use_b else (self.state_a, self.state_b)
        c = self.coef
        S, P, T, Z, Y = 0.0, c[0], 0.0, 0.0, 0.0
        for j in range(1, self.order):
            V = self.warp_k * s[j] + lam * (P * Z - Y)
            S = S + c[j] * V
            Z = T
            T = T - c[j] * V
            Y = V
            P = c[j]
        y = self.norm * (x + S)
        A, Qp, cc, I = y, y, c[0], 0.0
        for j in range(1, self.order):
            Q = I - lam * Qp
            R = Q + lam * s[j]
            n = R - A * cc
            o[j] = n
            A = A - Q * cc
            Qp = n
            cc = c[j]
            I = s[j]
        self.use_b = not self.use_b
        self.counter += 1
        return y


def body_tables():
    here = os.path.dirname(os.path.abspath(__file__))
    text = open(os.path.join(here, '..', '..', 'engine', 'BodyTables.cpp')).read()
    text = text[text.index('kBodyTables'):]
    text = re.sub(r'//[^\n]*', '', text)
    nums = [float(v) for v in re.findall(r'-?\d+\.?\d*(?:e-?\d+)?', text)]
    assert len(nums) == 270, len(nums)
    return [nums[30 * t:30 * t + 30] for t in range(9)]


def main():
    out = []
    emit = out.append

    rows = []
    for rate, a, d, su, r in ((48000, '0.1', '0.3', '0.45', '0.77'), (96000, '0.001', '0.05', '0.8', '0.017'),
                              (44100, '0.77', '0.0123', '0.2', '2.9')):
        env = Envelope(rate)
        env.set_times(float(a), float(d), float(su), float(r))
        rows.append('{%d, {%sf, %sf, %sf, %sf}, {%s}}' % (rate, a, d, su, r, ', '.join(fbits(v) for v in env.steps)))
    emit('const struct {\n  int sampleRate;\n  EnvelopeTimes times;\n  uint32_t steps[3];\n'
         '} kEnvStepCases[] = {%s};' % ', '.join(rows))

    env = Envelope(44100)
    env.set_times(0.0123, 0.0456, 0.37, 0.0789)
    emit('const uint32_t kEnvSteps[3] = {%s};' % ', '.join(fbits(v) for v in env.steps))
    env.trigger()
    levels, changes = [], []
    for n in range(1, 9001):
        if n == 3001:
            env.set_sustain(0.61)
        if n == 6001:
            env.release()
        before = env.state
        v = env.tick()
        if env.state != before:
            changes.append((n, env.state))
        if n in (1, 2, 100, 543, 544, 545, 1000, 2000, 3000, 3001, 6001, 7000):
            levels.append((n, v))
    emit('const struct {\n  int tick;\n  uint32_t level;\n} kEnvLevels[] = {%s};'
         % ', '.join('{%d, %s}' % (n, fbits(v)) for n, v in levels))
    emit('const struct {\n  int tick, state;\n} kEnvChanges[] = {%s};'
         % ', '.join('{%d, %d}' % c for c in changes))

    incs = []
    for rate in ('44100.0', '48000.0', '96000.0'):
        for hz in ('0.1', '0.777', '3.7', '13.0', '200.0'):
            incs.append('{%sf, %sf, %du}' % (rate, hz, lfo_increment(float(rate), float(hz))))
    emit('const struct {\n  float sampleRate, hertz;\n  uint32_t increment;\n} kLfoIncrements[] = {%s};'
         % ', '.join(incs))
    lfo = Lfo(44100.0)
    lfo.increment = lfo_increment(44100.0, 3.7)
    ticks = [lfo.tick() for _ in range(20000)]
    emit('const struct {\n  int tick;\n  uint32_t value;\n} kLfoTicks[] = {%s};'
         % ', '.join('{%d, %s}' % (n, fbits(ticks[n - 1])) for n in (1, 2, 777, 2980, 5961, 11919, 20000)))
    emit('const uint64_t kLfoHash = %s;' % fnv_f32(ticks))

    rows = []
    for d in ('0.3', '1.7', '98.9273', '123.456', '7000.1', '3.0001'):
        line = Line(8192)
        line.set_delay(float(d))
        rows.append('{%sf, %d, {%s}}' % (d, line.length, ', '.join(fbits(w) for w in line.w)))
    emit('const struct {\n  float delay;\n  int length;\n  uint32_t weight[4];\n} kWeights[] = {%s};'
         % ', '.join(rows))

    rows = []
    for d, bright, seed in (('100.0', '0.5', 60), ('37.3', '1.0', 0), ('640.0', '0.1', 127), ('0.0', '0.4', 5)):
        line = Line(1024)
        line.set_delay(float(d))
        line.excite(seed, float(bright))
        L, b = line.length, line.burst
        picks = (0, 1, L - 1, L, 2 * L - 1)
        rows.append('{%sf, %sf, %d, {%s}, %s}' % (d, bright, seed, ', '.join(fbits(b[i]) for i in picks),
                                                 fnv_f32(b[:2 * L])))
    emit('// Burst samples 0, 1, L-1, L and 2L-1, and the hash of all 2L.')
    emit('const struct {\n  float delay, brightness;\n  int seed;\n  uint32_t picks[5];\n  uint64_t hash;\n'
         '} kBursts[] = {%s};' % ', '.join(rows))

    line = Line(512)
    line.set_delay(98.9273)
    line.excite(69, 0.8)
    lfo = Lfo(44100.0)
    lfo.increment = lfo_increment(44100.0, 5.0)
    loop, outs = 0.0, []
    for n in range(3000):
        a = line.last
        loop = f32(f32(f32(loop - a) * f32(0.3)) + a)
        line.tick(f32(f32(f32(0.996) * loop) + (f32(1e-14) if n % 3 == 0 else f32(-1e-14))))
        line.set_delay(f32(f32(1.0 + f32(lfo.tick() * f32(0.02))) * f32(98.9273)))
        outs.append(line.last)
    emit('// Outputs 0, 99, 100, 101, 1500, 2999 of the string loop, and the hash of all.')
    emit('const uint32_t kLoopPicks[6] = {%s};' % ', '.join(fbits(outs[n]) for n in (0, 99, 100, 101, 1500, 2999)))
    emit('const uint64_t kLoopHash = %s;' % fnv_f32(outs))

    rb = random_body(1234, 30)
    emit('const uint64_t kRandomBody[3] = {%s};' % ', '.join(dbits(v) for v in rb[:3]))
    emit('const uint64_t kRandomBodyHash = %s;' % fnv_f64(rb))

    tables = body_tables()
    rows = []
    for t1 in (1, 4, 8):
        t2 = (t1 * 4 + 3) % 9
        body = Body(30)
        body.order = 30 - t1 * 3
        body.gain = 0.85
        body.set1[:30], body.set2[:30] = tables[t1], tables[t2]
        body.compute(0.55, 0.85, 1e-7)
        if t1 % 2:
            body.interval = 1
        Rng.seed(t1 + 100)
        outs = []
        for n in range(1500):
            x = Rng.uniform_double() if n < 200 else 0.0
            lam = 0.3 + 0.5 * (n % 700) / 700.0
            mix = (n % 500) / 500.0
            if n == 900:
                body.reset()
            outs.append(body.process(x, lam, mix))
        rows.append('{%d, %d, {%s}, %s}' % (t1, t2, ', '.join(dbits(outs[n]) for n in (0, 1, 7, 8, 199, 899)),
                                           fnv_f64(outs)))
    emit('// Outputs 0, 1, 7, 8, 199, 899 of a body run, and the hash of all 1500.')
    emit('const struct {\n  int table1, table2;\n  uint64_t picks[6];\n  uint64_t hash;\n'
         '} kBodyRuns[] = {%s};' % ', '.join(rows))
    print(re.sub(r'(^//[^\n]*)\n\n', r'\1\n', '\n\n'.join(out), flags=re.M))


if __name__ == '__main__':
    main()
