# The layers of src/, lowest first, and what each may use. Read by CMakeLists.txt (one
# object library a layer) and by cmake/include_check.cmake (which checks every include).
#
# A layer may use the layers before it in this list and never one after it:
#   platform  <-  story  <-  subsystems  <-  app
# (platform knows nothing of stories; story knows nothing of screens.) Every .cpp file under
# a layer's directories belongs to it, so a new file needs no change here; a new directory
# is one word in its layer's line below.
set(DOVRA_LAYERS platform story subsystems app)
set(DOVRA_LAYER_DIRS_platform platform)
set(DOVRA_LAYER_DIRS_story story)
set(DOVRA_LAYER_DIRS_subsystems actors editor i18n playback render shell sound testtools)
set(DOVRA_LAYER_DIRS_app app)

# Inside a layer of several directories, the directories each one may include besides its
# own (docs/architecture.md, "Layers", gives the reasons). A directory with no line here
# uses none of its neighbours.
set(DOVRA_USES_actors shell)  # opens the menu panels; the test screen's name
set(DOVRA_USES_editor actors i18n shell)
set(DOVRA_USES_playback actors i18n shell sound)
set(DOVRA_USES_shell i18n playback sound testtools)  # the runner; the test names
set(DOVRA_USES_sound i18n)
set(DOVRA_USES_testtools playback)
