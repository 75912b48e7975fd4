// The table of the modules' resets (see resets.h).
#include "testkit/resets.h"
#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndcard.h"
#include "alib/cmn/sndpatch.h"
#include "alib/cmn/sndseq.h"
#include "alib/cmn/sndstream.h"
#include "alib/dos/irqdma.h"
#include "alib/dos/sballc.h"
#include "alib/dos/snddrv.h"
#include "alib/mix/mixer.h"
#include "alib/mix/resample.h"
#include "alib/mix/sndunpack.h"
#include "competition/booking.h"
#include "competition/league.h"
#include "competition/playoff.h"
#include "competition/savegame.h"
#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "competition/tourn.h"
#include "frontend/compsetup.h"
#include "frontend/custom.h"
#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/modemscreen.h"
#include "frontend/netscreen.h"
#include "frontend/optscreen.h"
#include "frontend/overlay.h"
#include "frontend/prematch.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "frontend/tradescreen.h"
#include "frontend/tradesets.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/movie.h"
#include "audio/music.h"
#include "audio/patch.h"
#include "audio/sfx.h"
#include "audio/speech.h"
#include "install/install.h"
#include "install/instart.h"
#include "install/instbutton.h"
#include "install/instcopy.h"
#include "install/instcopyscreen.h"
#include "install/instcrc.h"
#include "install/instcursor.h"
#include "install/instdest.h"
#include "install/instdestscreen.h"
#include "install/instinput.h"
#include "install/instlib.h"
#include "install/instreadme.h"
#include "install/instscreen.h"
#include "install/instsound.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/memdisp.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/project.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/blockio.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/init.h"
#include "lib/sys/joy.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/print.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/capture.h"
#include "link/ipx.h"
#include "link/link.h"
#include "link/lobby.h"
#include "link/modem.h"
#include "link/modemcfg.h"
#include "link/netprov.h"
#include "link/packet.h"
#include "link/session.h"
#include "link/uart.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/celebrate.h"
#include "engine/comm.h"
#include "engine/decide.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/restart.h"
#include "session/controls.h"
#include "session/hud.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "session/pausebest.h"
#include "session/pausecamera.h"
#include "session/pausechat.h"
#include "session/pausectl.h"
#include "session/pauseend.h"
#include "session/pauselineup.h"
#include "session/pausemain.h"
#include "session/pausepractice.h"
#include "session/pausereplay.h"
#include "session/pausesettings.h"
#include "session/pausestats.h"
#include "session/pausetactics.h"
#include "session/sessionhooks.h"
#include "view/art.h"
#include "view/director.h"
#include "view/kit.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/pcob.h"
#include "view/playback.h"
#include "view/playerdraw.h"
#include "view/preview.h"
#include "view/r3d.h"
#include "view/stadium.h"
#include "view/turf.h"
#include "view/view.h"
#include "platform/cdrom.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/gameport.h"
#include "platform/gf1.h"
#include "platform/input.h"
#include "platform/ipx.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"
#include "platform/mouse.h"
#include "platform/padlib.h"
#include "platform/realmode.h"
#include "platform/serial.h"
#include "platform/shutdown.h"
#include "platform/soundcard.h"
#include "platform/video.h"
#include "platform/videoframe.h"
#include "services/customteam.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/grip.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "services/syskeys.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

// Gathers the reset functions of the modules and of the emulated machine in one ordered table and
// runs them all in turn. Each row pairs a label and a note of the state concerned with the
// function that puts that state back, and some rows add a lifetime. RESET_table builds the list on
// its first call and afterwards hands out the same one; RESET_all walks it from top to bottom.
// Building or reading the table resets nothing, since the rows only refer to the functions. The
// order of the rows is the order of the resets, so moving a row changes what RESET_all does.
const std::vector<RESETENTRY>& RESET_table()
{
    // The KOVA_RESETS_ macros choose the module groups at compile time. A group left out names
    // none of its functions here, so a program without that library still links, though its
    // headers must be found. The rows outside the groups are present in every build and are the
    // ones marked RESETLIFE_PROCESS. With KOVA_RESETS_alib_mix alone the table has 20 rows: three
    // at the top, the mixer's three, then fourteen from the sound cards on. A row with three
    // values takes the default lifetime of RESETENTRY. A new row belongs in the group whose
    // library defines its function.
    static const std::vector<RESETENTRY> table = {
        {"processor", "CPU (vectors, interrupt flag, controllers, timer chip, ports, interrupt thread), platform_al",
         platform_resetcpu, RESETLIFE_PROCESS},
        {"input script", "PLAYER (script, its thread, point query, attached)", input_reset, RESETLIFE_PROCESS},
        {"exit guard", "SHUTDOWN (signal watcher, signals, pipe)", shutdown_reset, RESETLIFE_PROCESS},
#ifdef KOVA_RESETS_competition
        {"season", "SEASON_*, SEASONMODSTATE", SEASON_reset, RESETLIFE_COMPETITION},
        {"season hooks", "seasonhooks", SEASON_resethooks},
        {"competition screens",
         "SEASON_standings*, texts, screenstable, screensslider, statscreen, results, seasonpanes", SEASON_resetscreens,
         RESETLIFE_COMPETITION},
        {"tournament", "TOURN_*, tourntexts", TOURN_reset, RESETLIFE_COMPETITION},
        {"play-off", "PLAYOFF_*, playoffart, playofftexts, playoffbannerstate", PLAYOFF_reset, RESETLIFE_COMPETITION},
        {"league hooks", "leaguehooks", LEAGUE_resethooks},
        {"league", "LEAGUE_shared, LEAGUE_playlist, LEAGUE_statsblock, LEAGUEMODSTATE", LEAGUE_reset,
         RESETLIFE_COMPETITION},
        {"booking hooks", "bookinghooks", BOOKING_resethooks},
        {"bookings", "BOOKINGMODSTATE", BOOKING_reset, RESETLIFE_COMPETITION},
        {"saved games", "SAVESTATE, SAVE_showtext", SAVE_reset, RESETLIFE_COMPETITION},
#endif
#ifdef KOVA_RESETS_frontend
        {"shell", "SHELL_* flags, fonts, mouse art", SHELL_reset},
        {"shell hooks", "shellhooks", SHELL_resethooks},
        {"front-end hooks", "fehooks", FE_resethooks},
        {"front-end sprites", "FE_sprites, FE_parkedsprites, FESPRITEMODSTATE", FE_resetsprites},
        {"front-end input", "feinput, FE_savedscreen, FEINPUTMODSTATE", FE_resetinput},
        {"hot spots", "hotspots, hotspotloop, HOTSPOTMODSTATE", FE_resethotspottable},
        {"front-end art", "FEART_slots, FEART_buttonshapes", FEART_reset},
        {"overlays", "OVERLAY_*, OVERLAYMODSTATE", OVERLAY_reset},
        {"options screen", "optscreen, OPTSCREENMODSTATE", OPTSCREEN_reset},
        {"options screen hooks", "optscreenhooks", OPTSCREEN_resethooks},
        {"pre-match hooks", "prematchhooks", PREMATCH_resethooks},
        {"pre-match introduction", "INTRO_*", INTRO_reset},
        {"transfer sets", "TRADESET_*, TRADESETMODSTATE", TRADESET_reset},
        {"custom team editor", "customteam", CUSTOM_reset},
        {"custom team screen", "custom, customhooks, CUSTOMMODSTATE", CUSTOM_resetstate},
        {"modem screen", "MODEM_*, MODEMMODSTATE", MODEM_reset},
        {"network screen", "NET_*, NETMODSTATE", NET_reset},
        {"team selection", "teamsel, TEAMSELMODSTATE", TEAMSEL_reset},
        {"transfer screen", "tradescreen, TRADESCREEN_input, TRADESCREENMODSTATE", TRADESCREEN_reset},
        {"competition set-up", "COMPSETUP_list, COMPSETUPMODSTATE", COMPSETUP_reset},
#endif
#ifdef KOVA_RESETS_installer
        {"installer", "paths, ls, critical, sound card, pad flag, InstallOptions, todrive, insttype", INSTALL_reset},
        {"installer art", "shapes, smallfnt, shadowtable, c_tables, c_values, colorxlatetable, INSTARTSTATE",
         INSTART_reset},
        {"installer library", "mousefile .. libmouseflag, vertsynctimeout, INSTLIBSTATE", INSTLIB_reset},
        {"installer screens", "instkit, the screens' buttons, fonts, INSTSCREENSTATE", INSTSCREEN_reset},
        {"installer buttons", "allbuttons, allsliders, kbsliders, active ones, flags, INSTBUTTONSTATE",
         INSTBUTTON_reset},
        {"installer copy", "TotalKB, copied, pbar*File, INSTCOPY_*hook", INSTCOPY_reset},
        {"installer copy screen", "INSTCOPYSCREENSTATE", INSTCOPYSCREEN_reset},
        {"installer checksums", "INSTCRC_count, crccrc, crcvalues", INSTCRC_reset},
        {"installer pointer", "mouse, mousedel, pomx .. scrwid, INSTCURSORSTATE", INSTCURSOR_reset},
        {"installer groups", "fInst*, spaceleft", INSTDEST_reset},
        {"installer destination screen", "diskdat, INSTDESTSCREENSTATE", INSTDESTSCREEN_reset},
        {"installer input", "activekey, doubleclick .. lasty, INSTINPUTSTATE", INSTINPUT_reset},
        {"installer README viewer", "maxlines, startline, txtypos, txtwidth, txtleft, wid", INSTREADME_reset},
        {"installer sound test", "INSTSOUND_handle", INSTSOUND_reset},
#endif
#ifdef KOVA_RESETS_session
        {"match loop", "matchloop, MATCHLOOP_periods, MATCHLOOPMODSTATE", MATCHLOOP_reset, RESETLIFE_MATCH},
        {"match loop calls", "MATCHLOOP_calls", MATCHLOOP_resetcalls},
        {"match menus' hooks", "menuhooks", MENU_resethooks},
        {"controllers", "controlslots, ctrlstate", CONTROLS_reset, RESETLIFE_MATCH},
        {"score panel's drawer", "HUD_drawer", HUD_resetdrawer},
        {"pause manager's hooks", "pausehooks", PAUSE_resethooks},
        {"pause chat's hooks", "chathooks", PAUSE_resetchathooks},
        {"practice records' hooks", "besthooks", PAUSE_resetbesthooks},
        {"controllers' slots", "controlslots, pausestate's counts", PAUSE_resetcontrollers, RESETLIFE_MATCH},
        {"pause manager", "pausestate, pauseart, pauseitems, pausepointer, pausebaranim, pausetitle", PAUSE_clear,
         RESETLIFE_MATCH},
        {"controllers screen", "pausectl", PAUSE_resetctlscreen, RESETLIFE_MATCH},
        {"practice records", "BESTMODSTATE", PAUSE_resetbest},
        {"camera screen", "camerascreen", PAUSE_resetcamera, RESETLIFE_MATCH},
        {"chat screen", "chatstate, PAUSE_matchname", PAUSE_resetchatstate, RESETLIFE_MATCH},
        {"end screen", "ENDMODSTATE", PAUSE_resetend, RESETLIFE_MATCH},
        {"line-up screen", "PAUSE_lineup", PAUSE_resetlineup, RESETLIFE_MATCH},
        {"main list screen", "pausemain", PAUSE_resetmain, RESETLIFE_MATCH},
        {"practice screen", "practicescreen", PAUSE_resetpractice, RESETLIFE_MATCH},
        {"replay screen", "PAUSE_replay", PAUSE_resetreplay, RESETLIFE_MATCH},
        {"settings screen", "settingsscreen", PAUSE_resetsettings, RESETLIFE_MATCH},
        {"statistics pages", "statspage, PAUSE_statswidth", PAUSE_resetstats, RESETLIFE_MATCH},
        {"tactics screen", "PAUSE_tactics", PAUSE_resettactics, RESETLIFE_MATCH},
        {"session hooks", "SESSIONHOOKSSTATE", SESSIONHOOKS_reset},
#endif
#ifdef KOVA_RESETS_view
        {"match art", "ARTSTATE", ART_reset, RESETLIFE_MATCH},
        {"player models", "MODEL_state, MODEL_render, MODEL_teams, MODELMODSTATE", MODEL_reset, RESETLIFE_MATCH},
        {"player models' view", "MODEL_state", MODEL_resetview, RESETLIFE_MATCH},
        {"player drawing", "MODEL_drawhooks, MODEL_blits", MODEL_resetdraw, RESETLIFE_MATCH},
        {"preview", "MODEL_preview, PREVIEWMODSTATE", MODEL_resetpreview, RESETLIFE_MATCH},
        {"director's hooks", "DIRECTOR_hooks", DIRECTOR_resethooks},
        {"director", "DIRECTORMODSTATE", DIRECTOR_reset, RESETLIFE_MATCH},
        {"stadium", "STADIUM_state", STADIUM_reset, RESETLIFE_MATCH},
        {"kits", "KIT_state, KITMODSTATE", KIT_reset, RESETLIFE_MATCH},
        {"palette", "PALSTATE", PAL_reset},
        {"view", "VIEW_viewport, VIEW_state, VIEW_hooks, VIEWMODSTATE", VIEW_reset},
        {"3-D objects", "PCOBSTATE", PCOB_reset, RESETLIFE_MATCH},
        {"replay playback", "PLAYBACKMODSTATE", REPLAY_resetplayback, RESETLIFE_MATCH},
        {"3-D renderer", "R3DSTATE", R3D_reset, RESETLIFE_MATCH},
        {"turf", "TURFMODSTATE", TURF_reset, RESETLIFE_MATCH},
#endif
#ifdef KOVA_RESETS_engine
        {"match engine's hooks", "matchhooks, padhooks", MATCH_resethooks},
        {"commentary", "commstate, cuegates", COMM_reset, RESETLIFE_MATCH},
        {"ceremony", "ceremony", CEREMONY_reset, RESETLIFE_MATCH},
        {"animations", "ANIMSTATE", ANIM_reset, RESETLIFE_MATCH},
        {"motions", "MOTIONSTATE, motionpool", MOTION_reset, RESETLIFE_MATCH},
        {"ball", "BALLMODSTATE", BALL_resetstate, RESETLIFE_MATCH},
        {"formations", "FORMSTATE", FORM_reset, RESETLIFE_MATCH},
        {"keepers", "KEEPERMODSTATE", KEEPER_resetstate, RESETLIFE_MATCH},
        {"match", "MATCHMODSTATE", MATCH_resetstate, RESETLIFE_MATCH},
        {"match's play",
         "matchteams, matchplayers, matchstate, referee, ballstate, matchclock, dribble, kickrequest, keeper, "
         "setpieceaim, foulrecord, matchstats, padslots, motionrequest, lineups, formtactics, SIMMATH_lastrandom",
         MATCH_clearplay, RESETLIFE_MATCH},
        {"restarts", "RESTARTMODSTATE", REF_resetrestart, RESETLIFE_MATCH},
        {"decisions", "AI_dribblecount", AI_reset, RESETLIFE_MATCH},
#endif
#ifdef KOVA_RESETS_audio
        {"audio", "audiochannels, music, crowd, speech", AUDIO_reset},
        {"audio hooks", "audiohooks", AUDIO_resethooks},
        {"films", "MOVIE_shownhook, MOVIESTATE", MOVIE_reset},
        {"crowd", "CROWDSTATE", CROWD_reset},
        {"speech cache", "CACHESTATE", SPEECH_resetcache},
        {"music", "MUSICSTATE", AUDIO_resetmusic},
        {"effects", "SFXSTATE", AUDIO_resetsfx},
        {"patches", "PATCHSTATE", AUDIO_resetpatches},
        {"speech", "speechopen", SPEECH_reset},
#endif
#ifdef KOVA_RESETS_link
        {"link hooks", "linkhooks, LINK_commandfilter", LINK_resethooks},
        {"link capture", "CAPTURESTATE, captureecho, captureseparator", capturereset},
        {"network session", "SESSIONSTATE, its timer", SESSION_reset},
        {"modem settings", "MODEMCFGSTATE", MODEMCFG_reset},
        {"network providers", "netproviders, netprovidercount", netproviderreset},
        {"link", "linksettings, LINKSTATE", LINK_reset},
        {"IPX", "ipxprovider, ipxloglevel, IPXSTATE", ipxreset},
        {"lobby", "LOBBYSTATE", LOBBY_reset},
        {"packets", "pktloglevel, pkttimeout, PKTSTATE", packetreset},
        {"modem", "modemverbose, modemdigits, hangupmask", modemreset},
        {"serial ports' settings", "uartports", uartreset},
#endif
#ifdef KOVA_RESETS_services
        {"services' hooks", "servicehooks", SVC_resethooks},
        {"paths", "pathsoptions, disc drive and root", PATHS_reset},
        {"language texts", "langblock", LANG_reset},
        {"fonts", "pfnt_lut, coltbl", FEFONT_reset},
        {"front-end drawing", "FEUI_anims, FEUI_places, FEUI_backbuffer, FEUI_wipes", FEUI_reset},
        {"front-end background", "FEDRAW_background, FEDRAW_wrapbuffer, fedrawpath", FEDRAW_reset},
        {"front-end palette", "FEDRAW_popup*, FEDRAW_greys*, FEDRAW_shadefactor*, FEPALSTATE", FEDRAW_resetpalette},
        {"settings", "optionsrecord, optionsspare, the clock", [] { OPTIONS_clear(); }},
        {"settings' hooks", "optionshooks", OPTIONS_resethooks},
        {"match set-up", "matchsetup, matchsquad, matchbooking", MATCHSETUP_reset},
        {"team database", "teamdb, teamindex", TEAMDB_reset},
        {"transfers", "tradelist", TRADE_reset},
        {"custom teams", "customteam, customdirectory", CTEAM_reset},
        {"pad library", "gripstate", GRIP_reset},
        {"system keys", "SYSKEYSSTATE", SYSKEYS_reset},
#endif
#ifdef KOVA_RESETS_lib
        {"hook report", "reportedphases, reporttext", HOOKS_resetreport},
        {"debug print", "print position", printreset},
        {"files", "loadfilecallback, loadfilesize, FINDSTATE", filereset},
        {"abort and exit", "ABORTSTATE, abortfile, abortline, qzkexit, debugextender, libsavetext, critical-error hook",
         initreset},
        {"keys", "kstate, keybuffer", keyreset},
        {"mouse", "mousehooks, mouse window", mousereset},
        {"joystick", "joycalib", joyreset},
        {"memory display", "memdisp*", memdispreset},
        {"text drawing", "textcheck, TEXTSTATE", textreset},
        {"redraw zones", "ZONESTATE", zoneresetstate},
        {"timer", "ticks, libticks, biosticks, tmrsub, timerhz, oldfunc, timer stack, counters", timerreset},
        {"system tasks", "systemtasksubs, systemtaskdefault, lastrun", systaskreset},
        {"random numbers", "rand15state, seed", randomreset},
        {"memory manager", "memclass, mallocblocks, emptyblock, dossegment, limits and locks", memmanreset},
        {"memory manager's counts", "stats", memstatsreset},
        {"block files", "libblockhandle", blockioreset},
        {"big files", "biglen, bigcursor", bigfilereset},
        {"CD-ROM library", "cdromdrive, cdromdata, cdrombuffer, RMI, ...", cdromlibreset},
        {"CD streams", "cdms, cdrs, cdspeed, seekticks, acdspeed, cdrate, maxstreamblocks", cdstreamreset},
        {"checksums", "crcrequired, crcresize", crcreset},
        {"display", "grmode, screen*, currentpalette, banks, saved mode, mapping", displayreset},
        {"windows", "currentwindow, screenwindow, row table", windowreset},
        {"blitter", "colourx, movers, conversion tables, bank buffer", blitreset},
        {"colours", "inversetbl, shadowx, colour masks", colourreset},
        {"colour conversion", "clutptr, currentclut*, keys, transparentindex", convertreset},
        {"rectangles", "drawrectpattern, xorrectpattern", drawreset},
        {"polygons", "polyspanfn, polylinefn", polygonreset},
        {"projection", "cenxpix .. zclipvalue, libztbl", projectreset},
        {"scaler", "scalesource, scalesteps, scalesteptable, scaletranslation", scalereset},
        {"textured quads", "rowsallowed", texquadreset},
        {"linear mapper", "divtable, shaperowtbl, linmapedges, linmapspantbl, clipbuffers, ...", linpolyreset},
        {"font", "currentfont, showmissingcharacters", fontreset},
#endif
#ifdef KOVA_RESETS_alib_cmn
        {"sound API", "sndchannels, the servers, ticks and counters, SNDAPIMODSTATE", sndapireset},
        {"sound card", "gDriver, gTimerInstalled, gresamplequality, outputrate", sndcardreset},
        {"sound banks", "banklist", sndbankreset},
        {"sound patches", "sndformats, envelopes", sndpatchreset},
        {"sequencer and ambience", "seq, amb", sndseqreset},
        {"sound stream", "as", sndstreamreset},
#endif
#ifdef KOVA_RESETS_alib_dos
        {"DMA check", "lastdmaoffset", CheckDACDMAreset},
        {"channel-over callback", "iSNDchanover", snddrvreset},
        {"Sound Blaster drivers", "SBMODSTATE", SB_Reset},
        {"Sound Blaster ports", "SBMixerAddr .. SBAck16", sballcreset},
        {"codec drivers", "WSSMODSTATE", WSS_Reset},
        {"UltraSound driver", "GUSMODSTATE", GUS_Reset},
#endif
#ifdef KOVA_RESETS_alib_mix
        {"mixer", "mixer, its buffers and volume table, copyfunction, mixingrate, ...", iSNDmixreset},
        {"resampler", "interpwork", resamplereset},
        {"stream unpacker", "iSNDmixstreamcallback, iSNDmixstreamcontext", sndunpackreset},
#endif
        {"sound cards", "pump thread, WAV and SDL sinks, DSP, codec, DMA controllers, DAC", soundcard_reset,
         RESETLIFE_PROCESS},
        {"linear memory", "LINMEM (contents, heap and DOS blocks, layout)", linmem_reset, RESETLIFE_PROCESS},
        {"video card", "vram, mode, window", video_reset, RESETLIFE_PROCESS},
        {"window", "WINDOWSTATE hooks, capture and quit, PACING", videosdl_reset, RESETLIFE_PROCESS},
        {"keyboard", "attached", keyboard_reset, RESETLIFE_PROCESS},
        {"mouse driver", "driver", mouse_reset, RESETLIFE_PROCESS},
        {"game port", "axes, buttons", gameport_reset, RESETLIFE_PROCESS},
        {"pads", "descriptors, pads", padlib_reset, RESETLIFE_PROCESS},
        {"serial ports", "ports", serial_reset, RESETLIFE_PROCESS},
        {"IPX driver", "driver", ipx_reset, RESETLIFE_PROCESS},
        {"real-mode routines", "routines", realmode_reset, RESETLIFE_PROCESS},
        {"CD-ROM", "settings", cdrom_reset, RESETLIFE_PROCESS},
        {"wavetable card", "voices, memory", gf1_platformreset, RESETLIFE_PROCESS},
        {"DOS files", "handles, searches, settings", dos_reset, RESETLIFE_PROCESS},
    };
    // The caller gets a reference to the one table, not a copy, and the const keeps it from adding
    // or reordering rows. The reference holds until static objects are destroyed at program exit,
    // so a destructor of a static object finished before the table's first use must not read it.
    // The first call may come from several threads or during static initialisation: the language
    // builds a local static once and makes other callers wait until it is complete.
    return table;
}

// Runs every row the build contains, whatever its lifetime: a RESETLIFE_PROCESS row is reset here
// just like a RESETLIFE_MATCH one. A caller that wants to keep some state, such as a competition
// across matches, has to walk RESET_table and choose by lifetime instead. Hook tables are among
// the state listed: the rows for the player drawing and the link hooks name MODEL_drawhooks and
// linkhooks, which SESSIONHOOKS_install fills, so bindings needed afterwards must be installed
// again. Unlike TESTKIT_restartmachine, this function does not itself call runexitlist or
// memtestinit.
void RESET_all()
{
    // Where two rows name the same state, the later one has the last word. The controllers row
    // lists controlslots, and five rows on PAUSE_resetcontrollers lists them again with the counts
    // in pausestate; PAUSE_clear, in the next row, then covers pausestate as a whole. Keep that
    // order when adding or moving rows. The call is made without a check, so each row must hold
    // something that can be called with no arguments; the settings row wraps OPTIONS_clear in a
    // lambda for this. An exception from one reset would leave the loop with the rows below it not
    // yet run.
    for (const RESETENTRY& e : RESET_table())
        e.reset();
}

} // namespace kova
