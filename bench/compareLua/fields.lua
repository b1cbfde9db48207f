local target = { count = 0, step = 2 }
local function run(o, n)
  for r = 0, 9 do
    for i = 0, n - 1 do o.count = (o.count + o.step) % 1000 end
  end
  return o.count
end
print("result: " .. run(target, 299999))
