#pragma once
// The game's main function and the application object that it runs: start-up, the sorted
// initialisation of the managers, the frame loop in the engine's per-frame order and the
// shutdown in reverse.

#include <cstdint>
#include <string>

#include "engine_services/engine_services.h"
#include "renderer_base/renderer_base.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Application {
  static constexpr uint32_t kText4 = 4;  // String slots
  static constexpr uint32_t kText8 = 8;
  static constexpr uint32_t kText12 = 12;
  static constexpr uint32_t kText16 = 16;
  static constexpr uint32_t kStopWord = 20;
  static constexpr uint32_t kStrings = 24;       // string array
  static constexpr uint32_t kLanguage = 40;      // byte, 255 until set
  static constexpr uint32_t kByte41 = 41;
  static constexpr uint32_t kByte42 = 42;
  static constexpr uint32_t kHalf44 = 44;
  static constexpr uint32_t kHalf46 = 46;
  static constexpr uint32_t kFloat48 = 48;
  static constexpr uint32_t kByte52 = 52;
  static constexpr uint32_t kCommandLine = 88;   // String slot
  static constexpr uint32_t kExitCode = 92;
  static constexpr uint32_t kByte96 = 96;
  static constexpr uint32_t kWord100 = 100;
  static constexpr uint32_t kWord104 = 104;
  static constexpr uint32_t kListFollowingWord = 108;
  static constexpr uint32_t kManagerList = 112;
  static constexpr uint32_t kWord116 = 116;
  static constexpr uint32_t kWord120 = 120;
  static constexpr uint32_t kSize = 124;

  // Virtual slots.
  static constexpr uint32_t kSlotDelete = 2;
  static constexpr uint32_t kSlotConfigure = 3;
  static constexpr uint32_t kSlotInit = 4;
  static constexpr uint32_t kSlotExit = 5;
  static constexpr uint32_t kSlotTick = 6;
  static constexpr uint32_t kSlotStart = 8;
  static constexpr uint32_t kSlotStartLoop = 10;
  static constexpr uint32_t kSlotShutdown = 11;
  static constexpr uint32_t kSlotStop = 12;

  static constexpr uint32_t kVtableAddress = 0x8200CD90;
  static constexpr uint32_t kText4Address = 0x8200CE0C;
  static constexpr uint32_t kText8Address = 0x8200CDE4;
  static constexpr uint32_t kText12Address = 0x8200CDF4;
  static constexpr kit::ImageConstant<float> kInitialFloat48{0x82001ED0};  // the image's value for +48
  static constexpr kit::GuestGlobal<uint32_t> kInstancePointer{0x825BDB34};
  static constexpr uint32_t kStartupSettingsAddress = 0x825BDB78;
  static constexpr uint32_t kSceneAddress = 0x8263F940;
  static constexpr uint32_t kRendererBaseAddress = 0x825BDC60;

  KIT_GUEST_METHOD(RunWorkerStartHooks, 0x82311D88);  // (application)
  KIT_GUEST_DESTRUCTOR(0x82311C88);             // (application)
  KIT_GUEST_METHOD(Configure, 0x82311CF0);            // (application, settings record)
  KIT_GUEST_METHOD(BeginFrame, 0x82311DF8);           // (application)
  KIT_GUEST_METHOD(CallFlaggedManagers, 0x82311E70);  // (application)
  KIT_GUEST_CONSTRUCTOR(0x82312118);            // (application)
  KIT_GUEST_METHOD(DestroyAndFree, 0x823121F8);       // (application, flag) -> application
  KIT_GUEST_METHOD(RunWorkerStopHooks, 0x82312280);   // (application)
  KIT_GUEST_METHOD(PostStopJob, 0x82312560);          // (application)
  KIT_GUEST_METHOD(SetUp, 0x823126F8);                // (application) -> byte
  KIT_GUEST_METHOD(Run, 0x82312880);                  // (application) -> exit code
};

// The engine's application class with the command-line copy.
struct GameApplication {
  static constexpr uint32_t kWord124 = 124;
  static constexpr uint32_t kFlagBytes = 128;  // +128, +129, +130
  static constexpr uint32_t kSize = 132;
  static constexpr uint32_t kCommandLineCapacity = 260;
  static constexpr uint32_t kVtableAddress = 0x8200C5A4;
  static constexpr uint32_t kClearedRecordAddress = 0x825BD5E0;
  static constexpr uint32_t kClearedRecordSize = 1020;

  KIT_GUEST_METHOD(DestroyInPlace, 0x82309240);  // (application)
  KIT_GUEST_METHOD(CleanupNetwork, 0x82309250);  // (application) -> 1
  KIT_GUEST_CONSTRUCTOR(0x823092B0);
  KIT_GUEST_DESTRUCTOR(0x82309338);  // deleting: (application, flag)
};

// The command line the console passed the game: the text the image's entry splits into the
// main function's arguments, which the application keeps a copy of. The start-up frame sets it.
void SetGameCommandLine(std::string text);
const std::string& GameCommandLine();

KIT_GUEST_FUNCTION(GameMain, 0x82309278);  // (argument count, argument list) -> 0

// The job that runs the managers' worker hooks on the job queue's worker.
struct ApplicationJob {
  static constexpr uint32_t kPhase = 8;  // byte: 1 start, 0 stop
  static constexpr uint32_t kApplication = 12;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kVtableAddress = 0x8200CDC8;

  KIT_GUEST_METHOD(Run, 0x82312548);  // (job)
};

// The start-up settings record: a filled byte, 17 entries of two words, flag bytes +208..+212.
struct StartupSettings {
  static constexpr uint32_t kFilled = 0;
  static constexpr uint32_t kEntries = 4;
  static constexpr uint32_t kEntrySize = 8;

  KIT_GUEST_METHOD(SetEntry, 0x82312BE8);  // (record, index, first, second)
};

// The engine's neighbours that the loop drives each frame.
struct FrameMemory {
  static constexpr uint32_t kAddress = 0x8265F738;
  static constexpr uint32_t kLoopWord = 74300;
  static constexpr uint32_t kServiceAddress = 0x8265F7D0;  // the service record
  KIT_GUEST_METHOD(Step, 0x823F81F8);     // (frame memory, n)
  KIT_GUEST_METHOD(Prepare, 0x823F8250);  // (frame memory, n): before a view's pass
  KIT_GUEST_METHOD(Service, 0x823F7F90);  // (service record, 0, 2, 0) -> byte: nonzero ends a pass
  KIT_GUEST_METHOD(Wait, 0x823F82A8);     // (frame memory, 2): blocks until the service ran
};
struct FrameSequence {
  static constexpr uint32_t kAddress = 0x8255E1F8;
  static constexpr uint32_t kEnabled = 32;  // byte
  KIT_GUEST_METHOD(Finish, 0x823F4E80);  // (sequence)
  KIT_GUEST_METHOD(Step, 0x823F4ED8);    // (sequence) -> 0 at the end
};
struct CameraSystem {
  KIT_GUEST_METHOD(UpdatePending, 0x82269998);  // ()
};
struct ShapeQuery {
  KIT_GUEST_METHOD(InitDispatchTable, 0x823E47C0);  // ()
};

// Class identity of the two services classes whose operations sit with the application code.
struct EarlyServiceManager {
  static constexpr uint32_t kTypeDescriptorAddress = 0x82017D44;
  static constexpr uint32_t kClassInfoAddress = 0x8255D298;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x8265EC8C};
  KIT_GUEST_METHOD(GetType, 0x82311BF8);
  KIT_GUEST_METHOD(GetClassRecord, 0x82311C08);
  KIT_GUEST_METHOD(GetClassWord, 0x82311C18);
  KIT_GUEST_METHOD(DestroyAndFree, 0x82311C38);  // (manager, flag) -> manager
  KIT_GUEST_METHOD(GetClassRecordHead, 0x82312108);
  KIT_GUEST_DESTRUCTOR(0x823E2AA8);        // its destructor, with the services code
};
struct SecondServiceClass {
  static constexpr uint32_t kTypeDescriptorAddress = 0x82017EC4;
  static constexpr uint32_t kClassInfoAddress = 0x8255D2C0;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x8265ED40};
  KIT_GUEST_METHOD(GetType, 0x82311978);
  KIT_GUEST_METHOD(GetClassRecord, 0x82311988);
  KIT_GUEST_METHOD(GetClassWord, 0x82311998);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x82311C28);
};

// The hold byte of the asynchronous request system, set and cleared by two operations that sit
// with the application code.
struct AsyncRequestHold {
  static constexpr kit::GuestGlobal<uint8_t> kByte{0x8265E622};
  KIT_GUEST_METHOD(Set, 0x82311BC0);        // () 
  KIT_GUEST_METHOD(ClearIf, 0x82311BD8);    // (byte) -> 0 when nothing changed
};

}  // namespace veskara::guest
