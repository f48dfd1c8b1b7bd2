#include "cables/ftdi/ftdi_cable.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <utility>

#include "cables/ftdi/ftdi_bitbang_link.h"
#include "cables/ftdi/ftdi_choice.h"
#include "cables/ftdi/ftdi_mpsse_link.h"
#include "cables/option_checks.h"
#include "command_line/completion_words.h"

namespace {

constexpr const char* kFtdiGroup = "FTDI options (with --ftdi)";

FtdiBusOpener& InstalledFtdiBusOpener() {
  static FtdiBusOpener opener = OpenFtdiBus;
  return opener;
}

// The opened cable: its bus (which the chip may need), its link, and what
// -v says of it. The one open now is the one Describe names.
class FtdiCableLink final : public Link {
 public:
  FtdiCableLink(std::unique_ptr<FtdiBus> bus, std::unique_ptr<FtdiLink> link, std::string described,
                std::string caption)
      : bus_(std::move(bus)),
        link_(std::move(link)),
        described_(std::move(described)),
        caption_(std::move(caption)) {
    Current() = this;
  }
  FtdiCableLink(const FtdiCableLink&) = delete;
  FtdiCableLink& operator=(const FtdiCableLink&) = delete;
  ~FtdiCableLink() override { Current() = nullptr; }

  static FtdiCableLink*& Current() {
    static FtdiCableLink* current = nullptr;
    return current;
  }

  void SetLines(LineState state) override { link_->SetLines(state); }
  void Send(std::span<const Instruction> instructions) override { link_->Send(instructions); }
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override {
    link_->Exchange(instructions, take);
  }
  std::optional<Error> TakeFailure() override { return link_->TakeFailure(); }

  const std::string& described() const { return described_; }
  const std::string& caption() const { return caption_; }

 private:
  std::unique_ptr<FtdiBus> bus_;
  std::unique_ptr<FtdiLink> link_;
  std::string described_;
  std::string caption_;
};

std::optional<std::string> ModeProblem(const std::string& text) {
  if (text == "bitbang" || text == "mpsse") {
    return std::nullopt;
  }
  return "takes bitbang or mpsse, not '" + text + "'";
}

CLI::Option* AddOptions(const CableSetup& setup) {
  CLI::App& app = setup.app;
  CableOptions& options = setup.options;
  // A flag, so that its device comes only as --ftdi=DEVICE and the
  // argument after a bare --ftdi stays the command.
  CLI::Option* ftdi = app.add_flag("--ftdi{}", FtdiSettings(options).device,
                                   "an FTDI USB cable (FT232R bit-bang, FT232H or\n"
                                   "FT2232H MPSSE); DEVICE: its serial number,\n"
                                   "i:VID:PID[:INDEX], s:VID:PID:SERIAL or d:ADDRESS\n"
                                   "(as kavro-cli cables shows it), needed when\n"
                                   "more than one is plugged in")
                          ->option_text("[=DEVICE]")
                          ->check(Takes(FtdiDeviceProblem))
                          ->group(setup.group);
  CLI::Option* pins =
      app.add_option_function<std::string>(
             "--ftdi-pins",
             [&options](const std::string& text) {
               FtdiPins parsed;
               ThrowUsageOf("--ftdi-pins", ParseFtdiPins(text, parsed));
               FtdiSettings(options).pins = parsed;
             },
             "the bits of the chip's first port for RES, SCK,\n"
             "MOSI and MISO (bit-bang: 4,0,2,1, that is DTR, TXD,\n"
             "RTS, RXD; MPSSE: 3,0,1,2, only RES may move)")
          ->option_text("RES,SCK,MOSI,MISO")
          ->needs(ftdi)
          ->group(kFtdiGroup);
  CLI::Option* mode = app.add_option_function<std::string>(
         "--ftdi-mode",
         [&options](const std::string& text) {
           FtdiSettings(options).mode = text == "mpsse" ? FtdiMode::kMpsse : FtdiMode::kBitbang;
         },
         "bitbang or mpsse, where the chip has both (by\n"
         "default: bit-bang on an FT232R, MPSSE on an FT232H\n"
         "or FT2232H)")
      ->option_text("bitbang|mpsse")
      ->check(Takes(ModeProblem))
      ->needs(ftdi)
      ->group(kFtdiGroup);
  OffersValues(mode, [] { return std::vector<std::string>{"bitbang", "mpsse"}; });
  setup.checks.push_back([&app, &options, &entry = setup.entry, pins] {
    if (options.entry == &entry) {
      RefusePaceFor("--ftdi", app);
    }
    const FtdiChoice& choice = FtdiSettings(options);
    if (pins->count() > 0 && choice.mode == FtdiMode::kMpsse && choice.pins) {
      if (const std::optional<std::string> problem = MpssePinsProblem(*choice.pins)) {
        throw CLI::ValidationError("--ftdi-pins", *problem);
      }
    }
  });
  return ftdi;
}

std::string Hint(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "Install the package's udev rule, which gives the user at the computer's seat the "
             "FTDI devices 0403:6001, 0403:6010 and 0403:6014, or add your user to a group that a "
             "rule of your own gives them to (such as plugdev), then plug the cable in again.";
    case EBUSY:
      return "Another program holds it (a serial terminal, another programmer): close that "
             "program. The kernel's ftdi_sio driver is no obstacle: the cable detaches it itself.";
    case ENODEV:
    case ENOENT:
      return "Check that it is still plugged in (lsusb lists it), then run the command again.";
    case ENOSYS:
      return "Build the program with libftdi1 (Debian's libftdi1-dev) installed.";
    default:
      return "Unplug the cable, plug it in again, then run the command again.";
  }
}

// Failures of the bus and of the opening; the choice of the device words
// its own, which Explained() leaves as they are.
void Explain(Error& error) {
  error.lead = error.object.empty() ? "Can't use the FTDI devices"
                                    : "Can't open the FTDI device " + error.object;
  error.hint = Hint(error.error_number);
}

template <typename ModeLink>
Opening<FtdiLink> AsFtdiLink(Opening<ModeLink> started) {
  return {std::move(started.opened), std::move(started.error)};
}

Opening<OpenedCable> Refused(Error error) { return {nullptr, Explained(FtdiCable(), std::move(error))}; }

Opening<OpenedCable> Open(const CableOptions& options) {
  std::unique_ptr<FtdiBus> bus = InstalledFtdiBusOpener()();
  FtdiListing listing = bus->List();
  if (listing.error) {
    return Refused(std::move(*listing.error));
  }
  const FtdiChoice& choice = FtdiSettings(options);
  FtdiDeviceInfo device;
  FtdiMode mode = FtdiMode::kByChip;
  FtdiPins pins;
  if (std::optional<Error> error = ChooseFtdiDevice(choice.device, listing, device)) {
    return Refused(std::move(*error));
  }
  if (std::optional<Error> error = ResolveFtdiMode(choice, device, mode, pins)) {
    return Refused(std::move(*error));
  }
  const std::string name = FtdiDeviceName(device);
  Opening<FtdiChip> chip = bus->Open(device);
  if (chip.error) {
    chip.error->object = name;
    return Refused(std::move(*chip.error));
  }
  Opening<FtdiLink> link =
      mode == FtdiMode::kMpsse
          ? AsFtdiLink(FtdiMpsseLink::Start(std::move(chip.opened), device.type, name, pins, options.sck_hz))
          : AsFtdiLink(FtdiBitbangLink::Start(std::move(chip.opened), device.type, name, pins, options.sck_hz));
  if (link.error) {
    return Refused(std::move(*link.error));
  }
  auto opened = std::make_unique<OpenedCable>();
  std::string described = "the FTDI device " + name + " " + link.opened->Describe();
  std::string caption = "FTDI " + FtdiChipName(device.type) + (device.serial.empty() ? "" : " " + device.serial);
  opened->link = std::make_unique<FtdiCableLink>(std::move(bus), std::move(link.opened), std::move(described),
                                                 std::move(caption));
  return {std::move(opened), std::nullopt};
}

std::string Describe(const CableOptions& options) {
  if (const FtdiCableLink* open = FtdiCableLink::Current()) {
    return open->described();
  }
  const std::string& device = FtdiSettings(options).device;
  return device.empty() ? "the FTDI device plugged in" : "the FTDI device " + device;
}

// The device opened; before, as --ftdi names it.
std::string Caption(const CableOptions& options) {
  if (const FtdiCableLink* open = FtdiCableLink::Current()) {
    return open->caption();
  }
  const std::string& device = FtdiSettings(options).device;
  return device.empty() ? "FTDI" : "FTDI " + device;
}

// Each device with its chip type, description and serial, the option that
// picks it alone, and what stands in the way of opening it.
void List(const CableLookout&, std::ostream& out) {
  const std::unique_ptr<FtdiBus> bus = InstalledFtdiBusOpener()();
  FtdiListing listing = bus->List();
  if (listing.error) {
    out << "  cannot be listed: " << Sentence(Explained(FtdiCable(), std::move(*listing.error))) << '\n';
    return;
  }
  if (listing.devices.empty()) {
    out << "  none plugged in\n";
    return;
  }
  for (const FtdiDeviceInfo& device : listing.devices) {
    const std::optional<std::string> chooser = FtdiChooser(device, listing);
    out << "  " << FtdiDeviceName(device) << ": "
        << chooser.value_or("no choice picks it alone (another has its serial number): unplug the "
                            "others to use it")
        << '\n';
    if (const std::optional<Error>& obstacle = device.obstacle) {
      const int error_number = obstacle->error_number;
      out << "    " << (error_number == EBUSY ? "busy" : "you may not open it") << ". "
          << (obstacle->hint.empty() ? Hint(error_number) : obstacle->hint) << '\n';
    }
  }
}

}  // namespace

void InstallFtdiBusOpener(FtdiBusOpener open) {
  InstalledFtdiBusOpener() = open ? std::move(open) : FtdiBusOpener(OpenFtdiBus);
}

const CableEntry& FtdiCable() {
  static const CableEntry entry{
      .name = "FTDI USB cables",
      .chooser = "--ftdi",
      .offered = true,
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      .explain = Explain,
      .list = List,
      .add_files = nullptr,
      .has_clock = true,
      .caption = Caption,
  };
  return entry;
}
