# SPDX-License-Identifier: GPL-3.0-or-later
"""The machine interface as the hosts have it (version 15), slot for slot and
field for field, as measured from the hosts' binaries. These are the
expected data of the layout proof: written down from the hosts, not from
our declarations.

Slots are Microsoft-layout table indices; signatures are written with
by-value parameters' top-level const left out. Field offsets are
(32-bit, 64-bit).
"""

DESTRUCTOR = "~ [scalar deleting]"

SLOTS = {
    "CMICallbacks": [
        "CWaveInfo const* GetWave(int)",
        "CWaveLevel const* GetWaveLevel(int, int)",
        "void MessageBox(char const*)",
        "void Lock()",
        "void Unlock()",
        "int GetWritePos()",
        "int GetPlayPos()",
        "float* GetAuxBuffer()",
        "void ClearAuxBuffer()",
        "int GetFreeWave()",
        "bool AllocateWave(int, int, char const*)",
        "void ScheduleEvent(int, dword)",
        "void MidiOut(int, dword)",
        "short const* GetOscillatorTable(int)",
        "int GetEnvSize(int, int)",
        "bool GetEnvPoint(int, int, int, word&, word&, int&)",
        "CWaveLevel const* GetNearestWaveLevel(int, int)",
        "void SetNumberOfTracks(int)",
        "CPattern* CreatePattern(char const*, int)",
        "CPattern* GetPattern(int)",
        "char const* GetPatternName(CPattern*)",
        "void RenamePattern(char const*, char const*)",
        "void DeletePattern(CPattern*)",
        "int GetPatternData(CPattern*, int, int, int, int)",
        "void SetPatternData(CPattern*, int, int, int, int, int)",
        "CSequence* CreateSequence()",
        "void DeleteSequence(CSequence*)",
        "CPattern* GetSequenceData(int)",
        "void SetSequenceData(int, CPattern*)",
        "void SetMachineInterfaceEx(CMachineInterfaceEx*)",
        "void ControlChange__obsolete__(int, int, int, int)",
        "int ADGetnumChannels(bool)",
        "void ADWrite(int, float*, int)",
        "void ADRead(int, float*, int)",
        "CMachine* GetThisMachine()",
        "void ControlChange(CMachine*, int, int, int, int)",
        "CSequence* GetPlayingSequence(CMachine*)",
        "void* GetPlayingRow(CSequence*, int, int)",
        "int GetStateFlags()",
        "void SetnumOutputChannels(CMachine*, int)",
        "void SetEventHandler(CMachine*, BEventType, EVENT_HANDLER_PTR, void*)",
        "char const* GetWaveName(int)",
        "void SetInternalWaveName(CMachine*, int, char const*)",
        "void GetMachineNames(CMachineDataOutput*)",
        "CMachine* GetMachine(char const*)",
        "CMachineInfo const* GetMachineInfo(CMachine*)",
        "char const* GetMachineName(CMachine*)",
        "bool GetInput(int, float*, int, bool, float*)",
    ],
    "CMachineInterface": [
        DESTRUCTOR,
        "void Init(CMachineDataInput*)",
        "void Tick()",
        "bool Work(float*, int, int)",
        "bool WorkMonoToStereo(float*, float*, int, int)",
        "void Stop()",
        "void Save(CMachineDataOutput*)",
        "void AttributesChanged()",
        "void Command(int)",
        "void SetNumTracks(int)",
        "void MuteTrack(int)",
        "bool IsTrackMuted(int) const",
        "void MidiNote(int, int, int)",
        "void Event(dword)",
        "char const* DescribeValue(int, int)",
        "CEnvelopeInfo const** GetEnvelopeInfos()",
        "bool PlayWave(int, int, float)",
        "void StopWave()",
        "int GetWaveEnvPlayPos(int)",
    ],
    "CMachineInterfaceEx": [
        "char const* DescribeParam(int)",
        "bool SetInstrument(char const*)",
        "void GetSubMenu(int, CMachineDataOutput*)",
        "void AddInput(char const*, bool)",
        "void DeleteInput(char const*)",
        "void RenameInput(char const*, char const*)",
        "void Input(float*, int, float)",
        "void MidiControlChange(int, int, int)",
        "void SetInputChannels(char const*, bool)",
        "bool HandleInput(int, int, int)",
    ] + ["void (reserved)()"] * 32,
    "CMachineDataInput": ["void Read(void*, int)"],
    "CMachineDataOutput": ["void Write(void*, int)"],
}

P = "pointer"
FIELDS = {
    "CMachineInfo": [("Type", 0, 0), ("Version", 4, 4), ("Flags", 8, 8), ("minTracks", 12, 12),
                     ("maxTracks", 16, 16), ("numGlobalParameters", 20, 20),
                     ("numTrackParameters", 24, 24), ("Parameters", 28, 32),
                     ("numAttributes", 32, 40), ("Attributes", 36, 48), ("Name", 40, 56),
                     ("ShortName", 44, 64), ("Author", 48, 72), ("Commands", 52, 80),
                     ("pLI", 56, 88)],
    "CMachineParameter": [("Type", 0, 0), ("Name", 4, 8), ("Description", 8, 16),
                          ("MinValue", 12, 24), ("MaxValue", 16, 28), ("NoValue", 20, 32),
                          ("Flags", 24, 36), ("DefValue", 28, 40)],
    "CMasterInfo": [("BeatsPerMin", 0, 0), ("TicksPerBeat", 4, 4), ("SamplesPerSec", 8, 8),
                    ("SamplesPerTick", 12, 12), ("PosInTick", 16, 16), ("TicksPerSec", 20, 20)],
    # After the table pointer, in order.
    "CMachineInterface": [("(vftable pointer)", 0, 0), ("GlobalVals", 4, 8),
                          ("TrackVals", 8, 16), ("AttrVals", 12, 24), ("pMasterInfo", 16, 32),
                          ("pCB", 20, 40)],
}
