-- The opening story of a new game: the start script calls it at "top"
-- before the party is made and the dungeon entered. Each call of the loop
-- function shows one page in the lower message window and waits (nil) until
-- the player pages on; after the last page the script returns to its caller.
--
-- A page: _name sets the speaker (styled by data/mainName.dat), _face the
-- face picture, _playvoice starts the spoken line, each _text queues a line
-- and _page ends the page, marking it read (a page read in an earlier run is
-- shown in the read colour when that setting is on, and skip mode passes
-- it). In the text, {base/reading} is ruby, [AARRGGBB] a colour tag ([] the
-- text's own colour again) and #0 the variable "Result".
--
-- _Message shows a short message over the scene (a "*" line in the marked
-- colour) and holds the script until the player dismisses it; its lines go
-- into the backlog with the pages, which Up, the wheel or F5 opens over the
-- scene (a click on a row replays its voice).
--
-- The guide's question is a choice: _select shows the answers under the
-- question, the player's answer comes back as "Result" (its place) and
-- "Code" (its value), and the story branches on it. The first answer goes on
-- at once; the second takes a short detour first, which ends on a map with
-- two links.
--
-- The guide, the wanderer and Velinda stand on the stage as stand pictures
-- (bmp/stand/s_<name><pose>): _stand(name, slot, seconds, easing) shows one
-- in a stage slot (4 left, 3 the middle, 5 right) fading in; a new pose
-- given with slot 1 replaces the character's picture in place behind a
-- cross-fade; a name that begins the stand's own name with another slot
-- moves the stand there; an empty name with slot 1 takes every stand away.
--
-- The map's links: _setlink makes a sprite a link with its animations
-- (resting, hovered, chosen), _startlink waits for the player, who hovers
-- them with the pointer or walks between them with the arrow keys and picks
-- one with a click or Enter; its code comes back as "Code".
--
-- The question is a save point: _save keeps the place a loaded game starts
-- from (its name, and the label "question", at which the story asks again
-- over its stage). A save point stands only in the outermost script, so the
-- start script hands over to the story ("e") and the story back to it.
-- This file is kept in UTF-8; the build writes it into the scripts folder in
-- the program's code page.

local labels = { top = true, question = true }

function _story_exist_(label)
  return labels[label] == true
end

local step = 0
local answer = nil  -- the pages of the answer given, once it is given
local resumed = false  -- entered at the question (a loaded game)

function _story_jump_(label)
  resumed = label == "question"
  step = resumed and 3 or 0
  answer = nil
end

-- The stage behind the windows (pictures drawn by scripts/make_sample_scenes.py):
-- _layer shows a picture by name and priority, _sprite an animated sprite,
-- _effect builds timeline commands (code, x, y, colour, text, seconds,
-- easing; a negative time runs beside the next command, a positive one holds
-- it) and code 0 hands them to a layer; _trans gives a layer a rule picture,
-- through which its fade becomes a wipe.
local function dusk_stage()
  _layer("scene_dusk", "BG", 255, 0, 0, 0, 0, -1, -1)
  -- A firefly drifting to and fro over the ridge, its light pulsing.
  _sprite("FIREFLY", "firefly", 0.68, 0.42, "", false)
  _effect(11, 1, 0, 0, 0, 0, 0, "GLOW", 0, 0)
  _effect(3, 0.06, -0.04, 0, 0, 0, 0, "", 2, -1)
  _effect(3, -0.06, 0.04, 0, 0, 0, 0, "", 2, 1)
  _effect(12, 0, 0, 0, 0, 0, 0, "", 0, 0)
  _effect(0, 0, 0, 0, 0, 0, 0, "firefly", 0, 0)
  -- It never rests: its drift does not hold a save's thumbnail back.
  _block_thumbnail("firefly", false)
  -- A lantern that drifts in as it brightens, then trembles for a moment.
  _layer("lantern", "lantern", 0, 0, 0, 0, 5, -1, -1)
  _effect(4, 0, 0, 0, 0, 0, 0, "", 0, 0)
  _effect(2, 0.2, 0.32, 0, 0, 0, 0, "", -1.5, -1)
  _effect(4, 1, 0, 0, 0, 0, 0, "", 1.5, 0)
  _effect(8, 3, 3, 0, 0, 0, 0, "", 0, 0)
  _effect(7, 0, 0, 0, 0, 0, 0, "", 0.6, 0)
  _effect(8, 0, 0, 0, 0, 0, 0, "", 0, 0)
  _effect(0, 0, 0, 0, 0, 0, 0, "lantern", 0, 0)
end

-- The cave's mouth wipes over the dusk through the rule picture.
local function cave_stage()
  _layer("scene_cave", "BG2", 255, 0, 0, 0, 1, -1, -1)
  _trans("BG2", "scene_wipe", 0.1)
  _effect(4, 0, 0, 0, 0, 0, 0, "", 0, 0)
  _effect(4, 1, 0, 0, 0, 0, 0, "", 1.5, 0)
  _effect(0, 0, 0, 0, 0, 0, 0, "BG2", 0, 0)
end

-- The detour's map: the cave's mouth (code 1) and the way to the training
-- field (code 2) as two links. The stands leave behind a cross-fade of the
-- old stage (the layer "FADE"), and every other layer makes way for the map.
local function map_stage()
  _stand("", 1, 0.4, 0)
  _clear("*FADE")
  _layer("scene_map", "BG", 255, 0, 0, 0, 0, -1, -1)
  _sprite("MAPLINK", "cave", 0.3, 0.45, "", false)
  _sprite("MAPLINK", "field", 0.7, 0.45, "", false)
  _setlink("cave", 1, "CAVE_N", "CAVE_H", "CAVE_C", "", "")
  _setlink("field", 2, "FIELD_N", "FIELD_H", "FIELD_C", "", "")
  _startlink(false, "cave", "")
end

-- The way to the training field leads into the field itself: a 3D yard
-- (mesh/map/TR01) on which the wanderer walks with the arrow keys, the
-- mouse or a pad, a stone block standing in one arm of the yard, while the
-- story waits beneath. A right click or Esc leaves it and hands back with
-- "Result" 1; the story then goes on. The scene is made under the story and
-- begun on top of it. A plank on the grass in front of the wanderer says how
-- to leave.
local field_open = false

local function open_training_field()
  if GetVar("Code") ~= 2 then return end
  SetVar("Result", 0)
  local made = EFFTEST_Create("map\\TR01\\TR01_field", "TR01\\TR01_walker")
  print("field: the training field made " .. tostring(made))
  if not made then return end
  local placed = _EFFTEST_AddObject("map\\D01\\D01_14a", 6, 0, -12, 1, 1, 1, 0, 0.5, 0)
  print("field: a stone block placed " .. tostring(placed))
  local sign = _EFFTEST_AddObject("map\\TR01\\TR01_sign", 2.5, 0, -1, 1, 1, 1, 0, 0, 0)
  print("field: the plank that says how to leave placed " .. tostring(sign))
  field_open = EFFTEST_Begin()
  print("field: the training field begins " .. tostring(field_open))
end

-- Called once the player has left the field (the story is on top again).
local function leave_training_field()
  if not field_open then return end
  print(string.format("field: left the training field, Result %d", GetVar("Result")))
  EFFTEST_Release()
  field_open = false
end

local pages = {
  function()
    dusk_stage()
    -- The guide comes in on the left.
    _stand("s_mira01", 4, 0.5, 0)
    -- Velinda watches from the right edge as a Live2D stand (her model moves
    -- but is not drawn, so her stand picture stands in the same slot): she
    -- idles and smiles, her eyes follow the pointer while the player is
    -- busy, after a second without input she talks by herself, and her lips
    -- move with the "Vl" lines, which are hers.
    _stand("s_velinda01", 8, 0.5, 0)
    _l2d_stand("s_velinda01", 8, 0, 0)
    _l2d_motion("Idle", "", 2)
    _l2d_express("smile", "")
    _l2d_eyes(true, "")
    _l2d_free(1.0, "Nod", "Vl_velinda01,Vl_velinda02", "")
    print(string.format("story: Velinda smiles, seen %s", tostring(CheckFlag("s_velinda01_smile"))))
    -- The number of the dungeon's floors, shown through #0.
    SetVar("Result", 2)
    _name("ミラ")
    _face("mira")
    _playvoice("Vl_story01", false)
    _text("ようこそ、{旅人/たびびと}さん。この{洞窟/どうくつ}は#0つの")
    _text("{階層/かいそう}でできているの。")
    _page(1, 0, true)
  end,
  function()
    cave_stage()
    -- The wanderer comes in on the right.
    _stand("s_tabi01", 5, 0.5, 0)
    _Message("苔むした洞窟の入口に着いた。/*奥から冷たい風が吹いてくる。", false, 0.3)
    _name("旅人")
    _playvoice("Me_story02", false)
    _text("[FFFFA050]苔むした洞窟[]か……。気をつけて進もう。")
    _page(2, 0, true)
  end,
  function()
    -- The guide raises her hand: her second pose, in her place.
    _stand("s_mira02", 1, 0.4, 0)
    _name("ミラ")
    _face("mira")
    _playvoice("Vl_story03", false)
    _text("「{階段/かいだん}を見つけたら、下の階へ進めるわ。")
    _text("{武運/ぶうん}を{祈/いの}ってる」")
    _page(3, 0, true)
  end,
  function()
    -- The save point before the question; a game loaded from it asks again
    -- over the cave's stage.
    _save("洞窟の入口", "question", false)
    if resumed then cave_stage() end
    -- She steps to the middle of the stage to ask.
    _stand("s_mira", 3, 0.6, 0)
    _name("ミラ")
    _face("mira")
    _playvoice("Vl_story04", false)
    _text("{準備/じゅんび}はいい？")
    _select(1, false, 0, "ああ、行こう。", "その前に、少し話を聞かせて。")
  end,
}

-- The pages of each answer, shown after the choice.
local answers = {
  [0] = {
    function()
      _stand("s_tabi02", 1, 0.4, 0)
      _name("旅人")
      _playvoice("Me_story05", false)
      _text("ああ、行こう。")
      _page(5, 0, true)
    end,
  },
  [1] = {
    function()
      _stand("s_tabi02", 1, 0.4, 0)
      _name("旅人")
      _playvoice("Me_story06", false)
      _text("その前に、少し話を聞かせてくれないか。")
      _page(6, 0, true)
    end,
    function()
      _name("ミラ")
      _face("mira")
      _playvoice("Vl_story07", false)
      _text("[FFFFA050]洞窟[]の{奥/おく}には、まだ{誰/だれ}も知らない{場所/ばしょ}があるの。")
      _text("{気/き}をつけてね。")
      _page(7, 0, true)
    end,
    map_stage,
    function()
      local way = GetVar("Code")
      print(string.format("story: the map's way chosen, Code %d", way))
      _name("旅人")
      if way == 2 then
        _text("{訓練場/くんれんじょう}への{道/みち}か。{腕/うで}を{磨/みが}いていこう。")
      else
        _text("やはり{洞窟/どうくつ}へ{向/む}かおう。")
      end
      _page(8, 0, true)
    end,
    open_training_field,
    leave_training_field,
  },
}

function _story_loop_(label)
  step = step + 1
  local page = pages[step]
  if step > #pages then
    if not answer then
      print(string.format("story: answered Result %d Code %d", GetVar("Result"), GetVar("Code")))
      answer = answers[GetVar("Code")] or answers[0]
    end
    page = answer[step - #pages]
  end
  if not page then
    -- The curtain closes over the stage (beside a picture with margins) and
    -- the stage is cleared for the dungeon.
    _curtain(true, 0.5)
    _clear()
    print("story: the opening story is over")
    return "e", "start", "told"
  end
  page()
  print(string.format("story: page %d shown", step))
  return nil
end
